#include "builder/model/WebSnippet.h"

#include "builder/site/Placeholders.h"

namespace kl {

TWebSnippet& TWebSnippetCollection::Add(std::unique_ptr<TWebSnippet> snippet) {
    FItems.push_back(std::move(snippet));
    return *FItems.back();
}

std::string TWebSnippetCollection::Replace(std::string text, TDateTime local, TDateTime utc) const {
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (const auto& snippet : FItems) {
            const std::string placeholder = "%" + snippet->Name + "%";
            if (text.find(placeholder) == std::string::npos) continue;
            ReplaceNoCase(text, placeholder, snippet->Text);
            changed = true;
        }
        if (!changed) break;
    }
    ReplaceNoCase(text, "%TIMESTAMP%", FormatDateTimeMinutes(local));
    ReplaceNoCase(text, "%TIMESTAMP_UTC%", FormatDateTimeDashed(utc));
    return text;
}

std::string TWebSnippetCollection::Replace(std::string text) const {
    return Replace(std::move(text), NowLocal(), NowUtc());
}

}  // namespace kl
