// Web collections (items shown together, sorted) and styled collections
// (a collection paired with a template that renders it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builder/model/OwningList.h"
#include "builder/model/WebItem.h"
#include "common/StringList.h"

namespace kl {

class TWebTemplate;
class TWebItemLink;

class TWebCollection {
public:
    std::string Code;              // trimmed
    std::vector<TWebItem*> Items;  // sorted order; not owned
    uint8_t SortBy = 0;            // 0 sequence, 1 name, 2 date
    bool SortDescending = false;
    TWebData Data;
    // The references of (collection, item), or nullptr (the factory's FindItemLink).
    std::function<TWebItemLink*(TWebCollection& collection, TWebItem& item)> OnFindItemLink;

    // True when `item` is one of Items (constant time).
    [[nodiscard]] bool Contains(const TWebItem* item) const;
    void AddItem(TWebItem& item);

private:
    std::unordered_set<const TWebItem*> FMembers;
};

// Owns the collections, in load order.
class TWebCollections : public TOwningList<TWebCollection, int32_t> {
public:
    // Appends the collection (its Data.Id must be set: lookups index it).
    TWebCollection& Add(std::unique_ptr<TWebCollection> collection) {
        const int32_t id = collection->Data.Id;  // read before the pointer is handed over
        return TOwningList::Add(id, std::move(collection));
    }
    // First collection whose Data.Id is `id`; throws EKestError("Assertion fehlges").
    [[nodiscard]] TWebCollection& getItem(int32_t id) const { return Get(id); }
};

struct TStyledCollection {
    TWebCollection* Collection = nullptr;  // not owned
    TWebTemplate* Template = nullptr;      // not owned
    std::string Text;                      // the rendered collection

    // "%" + Code + "_" + template Name + "%", where a page shows the text.
    [[nodiscard]] std::string Placeholder() const;
};

// Owns the styled collections, in load order.
class TStyledCollections {
public:
    TStyledCollection& Add(TWebCollection& collection, TWebTemplate& tmpl);
    // Replaces each styled collection's Placeholder (case ignored) by its
    // Text, in order.
    [[nodiscard]] std::string Replace(std::string text) const;

    [[nodiscard]] std::size_t Count() const noexcept { return FItems.size(); }
    [[nodiscard]] TStyledCollection& operator[](std::size_t i) const { return *FItems[i]; }
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TStyledCollection>> FItems;
};

}  // namespace kl
