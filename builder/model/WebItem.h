// Web items and the data fields that items and collections share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/model/OwningList.h"
#include "builder/model/WebFile.h"
#include "common/DateTime.h"
#include "common/StringList.h"

namespace kl {

class TWebPage;
class TWebTemplate;

// Fields shared by items and collections (collections leave Version, Url,
// DateTime and FileData empty).
struct TWebData {
    int32_t Id = 0;
    std::string Name;
    std::string Version;
    TDateTime DateTime = 0;  // 0 = no date
    std::string Url;
    TFileData FileData;
    std::string Abstract;
    TWebPage* Page = nullptr;  // not owned
    std::string Text;
};

class TWebItem {
public:
    TWebData Data;
    // Finds a template by exact name (the factory's FindTemplateByName);
    // returns nullptr when there is none.
    std::function<TWebTemplate*(const std::string& name)> OnFindTemplate;
};

// Owns the items, in load order, keyed by the id's decimal text.
class TWebItemCollection : public TOwningList<TWebItem, std::string> {
public:
    // Appends the item under `key`; the first item added under a key is the
    // one lookups find. Returns it.
    TWebItem& Add(const std::string& key, std::unique_ptr<TWebItem> item) {
        return TOwningList::Add(AsciiUpper(key), std::move(item));
    }
    // First item whose key equals `key` (ASCII case ignored); throws
    // EKestError("Assertion fehlges") when none.
    [[nodiscard]] TWebItem& ByKey(const std::string& key) const { return Get(AsciiUpper(key)); }
};

}  // namespace kl
