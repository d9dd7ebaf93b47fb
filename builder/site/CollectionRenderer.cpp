// Rendering a collection through a template: header, one item text per item
// (with its link groups), footer.
#include "builder/site/Placeholders.h"
#include "builder/site/WebFactory.h"
#include "common/Cp1252.h"

namespace kl {

std::string TWebFactory::RenderCollection(TWebCollection& collection, TWebTemplate& tmpl) {
    // Collected first and joined once: a big collection's text is then
    // allocated at its exact size instead of growing by doubling.
    std::vector<std::string> parts;
    parts.reserve(collection.Items.size());
    std::size_t size = tmpl.Header.size() + tmpl.Footer.size() + 4;
    for (TWebItem* item : collection.Items) {
        TWebItemLink* link = collection.OnFindItemLink ? collection.OnFindItemLink(collection, *item) : nullptr;
        parts.push_back(RenderItem(*item, tmpl, link, &collection.Data));
        size += parts.back().size() + 2;
    }
    std::string text;
    text.reserve(size);
    text += tmpl.Header;
    text += "\r\n";
    for (auto& part : parts) {
        text += part;
        text += "\r\n";
        std::string().swap(part);
    }
    text += tmpl.Footer;
    text += "\r\n";
    return text;
}

std::string TWebFactory::RenderItem(TWebItem& item, TWebTemplate& tmpl, TWebItemLink* link,
                                    const TWebData* collection) {
    FConverting = &item.Data;
    tmpl.ApplyTemplate(item.Data, collection, std::string());
    FConverting = nullptr;
    if (link) {
        for (const auto& group : link->Groups) {
            const std::string text = RenderGroup(*group);
            ReplaceNoCase(tmpl.Output, group->Placeholder, text);
        }
    }
    return tmpl.Output;
}

std::string TWebFactory::RenderGroup(TWebLinkGroup& group) {
    if (!group.Template) return std::string();
    TWebTemplate& tmpl = *group.Template;
    std::string text = tmpl.Header;
    for (const auto& [linkTitle, target] : group.Targets) {
        FConverting = &target->Data;
        tmpl.ApplyTemplate(target->Data, &group.Collection->Data, linkTitle);
        FConverting = nullptr;
        text += tmpl.Output;
    }
    text += tmpl.Footer;
    return text;
}

}  // namespace kl
