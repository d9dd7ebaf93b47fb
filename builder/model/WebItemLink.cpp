/*
 * Builds each master item's references. TWebItemLink::Add keeps every entry and files it into one
 * group per detail collection. Each group keeps one target per item, for rendering through the
 * template named by its placeholder.
 */
#include "builder/model/WebItemLink.h"

#include "builder/model/WebCollection.h"
#include "builder/model/WebItem.h"

namespace kl {

TWebLinkGroup::TWebLinkGroup(TWebCollection& collection)
    : Collection(&collection), Placeholder("%" + collection.Code + "_LINKS%") {}

void TWebLinkGroup::AddTarget(const std::string& linkInfo, TWebItem& item) {
    // The first link info for an item wins; a repeated reference to the same item is left out of
    // Targets.
    if (!FTargetItems.insert(&item).second) return;
    Targets.emplace_back(linkInfo, &item);
}

void TWebItemLink::Add(std::unique_ptr<TWebCollectionItem> entry) {
    TWebCollectionItem& e = *entry;
    Entries.push_back(std::move(entry));
    TWebLinkGroup* group = nullptr;
    if (const auto it = FGroupOf.find(e.Collection); it != FGroupOf.end()) {
        group = it->second;
    } else {
        Groups.push_back(std::make_unique<TWebLinkGroup>(*e.Collection));
        group = Groups.back().get();
        // Without an OnFindTemplate handler, the group keeps a null Template.
        if (e.Item->OnFindTemplate) group->Template = e.Item->OnFindTemplate(group->Placeholder);
        FGroupOf.emplace(e.Collection, group);
    }
    group->AddTarget(e.LinkInfo, *e.Item);
}

TWebItemLink& TWebItemLinkCollection::Add(std::unique_ptr<TWebItemLink> link) {
    TWebItemLink& ref = *link;
    // emplace leaves an existing pair entry in place, so Find returns the first link added for a
    // (collection, item) pair.
    FByPair.emplace(std::make_pair(ref.Collection, ref.Item), &ref);
    FItems.push_back(std::move(link));
    return ref;
}

TWebItemLink* TWebItemLinkCollection::Find(const TWebCollection* collection, const TWebItem* item) const {
    const auto it = FByPair.find({collection, item});
    return it == FByPair.end() ? nullptr : it->second;
}

void TWebItemLinkCollection::Clear() noexcept {
    FByPair.clear();
    FItems.clear();
}

}  // namespace kl
