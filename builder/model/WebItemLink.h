// References from one collection item to other collection items, grouped by
// the referenced (detail) collection and rendered through link templates.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kl {

class TWebCollection;
class TWebItem;
class TWebTemplate;

// One reference.
struct TWebCollectionItem {
    TWebCollection* Collection = nullptr;  // detail collection
    TWebItem* Item = nullptr;              // detail item
    std::string LinkInfo;                  // DATA_LINKINFO
};

// The references of one master item into one detail collection.
class TWebLinkGroup {
public:
    explicit TWebLinkGroup(TWebCollection& collection);

    TWebCollection* Collection;        // detail collection
    std::string Placeholder;           // "%" + Code + "_LINKS%"
    TWebTemplate* Template = nullptr;  // the link template; nullptr when none has that name
    // (link info, target item), at most one pair per item, in reference order.
    std::vector<std::pair<std::string, TWebItem*>> Targets;

    // Appends the pair unless the item is already a target.
    void AddTarget(const std::string& linkInfo, TWebItem& item);

private:
    std::unordered_set<const TWebItem*> FTargetItems;
};

// All references of one master collection item.
class TWebItemLink {
public:
    TWebItemLink(TWebCollection& collection, TWebItem& item) : Collection(&collection), Item(&item) {}

    TWebCollection* Collection;  // master collection
    TWebItem* Item;              // master item
    std::vector<std::unique_ptr<TWebCollectionItem>> Entries;
    std::vector<std::unique_ptr<TWebLinkGroup>> Groups;

    // Appends the entry and files it into the group of its collection,
    // creating the group (with the template its item's OnFindTemplate finds
    // for the placeholder) when this is the collection's first reference.
    void Add(std::unique_ptr<TWebCollectionItem> entry);

private:
    std::unordered_map<const TWebCollection*, TWebLinkGroup*> FGroupOf;
};

// Owns the item links, in load order; finds the first link of a
// (collection, item) pair in constant time.
class TWebItemLinkCollection {
public:
    TWebItemLink& Add(std::unique_ptr<TWebItemLink> link);
    [[nodiscard]] TWebItemLink* Find(const TWebCollection* collection, const TWebItem* item) const;

    [[nodiscard]] std::size_t Count() const noexcept { return FItems.size(); }
    [[nodiscard]] TWebItemLink& operator[](std::size_t i) const { return *FItems[i]; }
    void Clear() noexcept;

private:
    std::vector<std::unique_ptr<TWebItemLink>> FItems;
    std::map<std::pair<const TWebCollection*, const TWebItem*>, TWebItemLink*> FByPair;
};

}  // namespace kl
