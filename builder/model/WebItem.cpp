/*
 * Keys items by the ASCII upper-case form of their key, so lookups ignore ASCII case. emplace
 * keeps an existing entry, so the first item under a key wins and later ones are only listed.
 */
#include "builder/model/WebItem.h"

#include "common/KestError.h"
#include "common/StringList.h"

namespace kl {

TWebItem& TWebItemCollection::Add(const std::string& key, std::unique_ptr<TWebItem> item) {
    TWebItem& ref = *item;
    FByKey.emplace(AsciiUpper(key), &ref);
    FItems.push_back(std::move(item));
    return ref;
}

TWebItem& TWebItemCollection::ByKey(const std::string& key) const {
    const auto it = FByKey.find(AsciiUpper(key));
    if (it == FByKey.end()) throw EKestError("Assertion fehlges");
    return *it->second;
}

void TWebItemCollection::Clear() noexcept {
    FByKey.clear();
    FItems.clear();
}

}  // namespace kl
