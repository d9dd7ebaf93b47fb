/*
 * Expands a template body for one item and keeps templates indexed by upper-cased key and by exact
 * name. ApplyTemplate copies Body into Output and then runs a fixed sequence of placeholder steps
 * over it. Add records each template both in the owning list and in the name map, and Clear
 * empties both, so no map pointer outlives its template.
 */
#include "builder/model/WebTemplate.h"

#include "builder/model/WebItem.h"
#include "builder/model/WebPage.h"
#include "builder/site/Placeholders.h"
#include "common/KestError.h"
#include "common/StringList.h"

namespace kl {

void TWebTemplate::ApplyTemplate(const TWebData& data, const TWebData* collection, const std::string& linkTitle) {
    const auto convert = [this](const std::string& text) {
        return OnConvertText ? OnConvertText(text) : HtmlEncode(text);
    };
    // Each placeholder is tested before its replacement is computed, so an
    // item text that the body never shows is not converted.
    const auto step = [this](std::string_view placeholder, const auto& make) {
        // make() runs only when the placeholder is present, so unused replacements cost nothing.
        if (FindNoCase(Output, placeholder) != std::string::npos) ReplaceNoCase(Output, placeholder, make());
    };
    const std::string id = std::to_string(data.Id);
    // A DateTime of 0 counts as undated, and the date steps then insert empty text.
    const bool dated = data.DateTime != 0;

    Output = Body;
    // The anchor name matches the "#item_" + id fragment that %HOME% builds.
    step("%ANCHOR%", [&] { return "<a name=\"item_" + id + "\"></a>"; });
    step("%NAME%", [&] { return convert(data.Name); });
    step("%VERSION%", [&] { return data.Version; });
    step("%URL%", [&] { return MarkupSafeText(data.Url); });
    // The link's URL and name go through MarkupSafeText, not convert. An empty Url removes the
    // placeholder.
    step("%LINK%", [&] {
        return data.Url.empty() ? std::string()
                                : "<a href=\"" + MarkupSafeText(data.Url) + "\" target=\"new\">" +
                                      MarkupSafeText(data.Name) + "</a>";
    });
    step("%ABSTRACT%", [&] { return convert(data.Abstract); });
    step("%DATE%", [&] { return dated ? FormatDate(data.DateTime) : std::string(); });
    step("%TIMESTAMP%", [&] { return dated ? FormatDateTimeMinutes(data.DateTime) : std::string(); });
    step("%TIME%", [&] { return dated ? FormatTimeMinutes(data.DateTime) : std::string(); });
    const TFileData& file = data.FileData;
    // Without a file name these steps are skipped, so the "%FILE_...%" placeholders stay in
    // Output.
    if (!file.FileName().empty()) {
        const std::string name = ExtractFileName(file.FileName());
        step("%FILE_URL%", [&] { return "download/" + name; });
        step("%FILE_NAME%", [&] { return name; });
        step("%FILE_DATE%", [&] { return FormatDate(file.FileDate); });
        step("%FILE_TIMESTAMP%", [&] { return FormatDateTimeMinutes(file.FileDate); });
        step("%FILE_TIME%", [&] { return FormatTimeMinutes(file.FileDate); });
        step("%FILE_SIZE%", [&] { return std::to_string(file.SizeKB); });
    }
    // Item text inserted here can still have %HOME% and %LINKTITLE% replaced inside it, but none
    // of the earlier placeholders.
    step("%TEXT%", [&] { return convert(data.Text); });
    // The page name is a link target, written into href attributes.
    step("%HOME%", [&] {
        // Without a collection or page, %HOME% becomes empty text.
        return collection && collection->Page ? AttributeAmpersands(collection->Page->Name) + "#item_" + id
                                              : std::string();
    });
    step("%LINKTITLE%", [&] { return convert(linkTitle); });
}

TWebTemplate& TWebTemplateCollection::Add(const std::string& key, std::unique_ptr<TWebTemplate> tmpl) {
    // Name is read before the pointer is moved. emplace keeps the first template with a given
    // name, so a later duplicate is found only through its key. The map holds pointers into the
    // list.
    FByName.emplace(tmpl->Name, tmpl.get());
    // Upper-casing the key here is what lets ByKey ignore ASCII case.
    return TOwningList::Add(AsciiUpper(key), std::move(tmpl));
}

TWebTemplate* TWebTemplateCollection::FindByName(const std::string& name) const {
    const auto it = FByName.find(name);
    return it == FByName.end() ? nullptr : it->second;
}

std::string TWebTemplateCollection::RemoveTemplateNames(std::string text) const {
    for (const auto& tmpl : *this) {
        // Names not starting with "%" are left in the text.
        if (tmpl->Name.starts_with('%')) ReplaceNoCase(text, tmpl->Name, "");
    }
    return text;
}

void TWebTemplateCollection::Clear() noexcept {
    FByName.clear();
    TOwningList::Clear();
}

}  // namespace kl
