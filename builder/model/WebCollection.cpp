/*
 * Keeps collection membership in a set beside the ordered Items vector, so Contains is a lookup
 * rather than a scan. It also renders styled-collection placeholders into page text.
 */
#include "builder/model/WebCollection.h"

#include "builder/model/WebTemplate.h"
#include "builder/site/Placeholders.h"
#include "common/KestError.h"

namespace kl {

bool TWebCollection::Contains(const TWebItem* item) const { return FMembers.contains(item); }

void TWebCollection::AddItem(TWebItem& item) {
    Items.push_back(&item);
    FMembers.insert(&item);
}

TStyledCollection& TStyledCollections::Add(TWebCollection& collection, TWebTemplate& tmpl) {
    auto styled = std::make_unique<TStyledCollection>();
    styled->Collection = &collection;
    styled->Template = &tmpl;
    FItems.push_back(std::move(styled));
    return *FItems.back();
}

std::string TStyledCollection::Placeholder() const { return "%" + Collection->Code + "_" + Template->Name + "%"; }

std::string TStyledCollections::Replace(std::string text) const {
    // Replacement runs in load order over the growing text, so a Text that itself contains a later
    // placeholder is replaced too.
    for (const auto& styled : FItems) ReplaceNoCase(text, styled->Placeholder(), styled->Text);
    return text;
}

}  // namespace kl
