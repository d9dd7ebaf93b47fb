#include "builder/site/WebFactory.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "builder/site/Placeholders.h"
#include "builder/ConsoleLog.h"
#include "common/Cp1252.h"

namespace kl {

TWebFactory::TWebFactory(ILoomzBuilder& builder) : FBuilder(builder) {}

TWebFactory::~TWebFactory() = default;

std::string TWebFactory::ConvertText(const std::string& text) {
    if (!text.empty() && text[0] == '{') {
        IBuilderConverter* converter = FBuilder.Converter();
        return converter ? converter->Convert(text) : std::string();
    }
    return HtmlEncode(text);
}

TWebItemLink* TWebFactory::FindItemLink(TWebCollection& collection, TWebItem& item) const {
    return ItemLinks.Find(&collection, &item);
}

TWebTemplate* TWebFactory::FindTemplateByName(const std::string& name) {
    Log("look for " + Cp1252ToUtf8(name));
    return Templates.FindByName(name);
}

void TWebFactory::Attach(TWebTemplate& tmpl) {
    tmpl.OnConvertText = [this](const std::string& text) { return ConvertText(text); };
}

void TWebFactory::Attach(TWebItem& item) {
    item.OnFindTemplate = [this](const std::string& name) {
        TWebTemplate* found = FindTemplateByName(name);
        // A link group needs a template of exactly the placeholder's name;
        // without one the group renders nothing. Say so once per name.
        if (!found && FMissingLinkTemplates.insert(name).second)
            Log("No link template named " + Cp1252ToUtf8(name) + ": its links are left out");
        return found;
    };
}

void TWebFactory::Attach(TWebCollection& collection) {
    collection.OnFindItemLink = [this](TWebCollection& c, TWebItem& i) { return FindItemLink(c, i); };
}

std::string TWebFactory::RenderCollection(TWebCollection& collection, TWebTemplate& tmpl) {
    // Collected first and joined once: a big collection's text is then
    // allocated at its exact size instead of growing by doubling.
    std::vector<std::string> parts;
    parts.reserve(collection.Items.size());
    std::size_t size = tmpl.Header.size() + tmpl.Footer.size() + 4;
    for (TWebItem* item : collection.Items) {
        TWebItemLink* link =
            collection.OnFindItemLink ? collection.OnFindItemLink(collection, *item) : nullptr;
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
    tmpl.ApplyTemplate(item.Data, collection, std::string());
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
        tmpl.ApplyTemplate(target->Data, &group.Collection->Data, linkTitle);
        text += tmpl.Output;
    }
    text += tmpl.Footer;
    return text;
}

void TWebFactory::ShowHomePage() {
    if (!HomePage) return;
    // Detached grandchild: the caller never waits for the browser, and no
    // zombie is left behind.
    const std::string path = HomePage->Name;
    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        if (::fork() == 0) {
            ::setsid();
            // No error dialogs or noise on the builder's console.
            const int devNull = ::open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                ::dup2(devNull, 0);
                ::dup2(devNull, 1);
                ::dup2(devNull, 2);
            }
            ::execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

void TWebFactory::ReleaseModel() {
    ItemLinks.Clear();
    StyledCollections.Clear();
    Collections.Clear();
    Items.Clear();
    Templates.Clear();
    Snippets.Clear();
    Images.Clear();
    FFiles.Clear();
    HomePage = nullptr;
    Pages.Clear();
}

}  // namespace kl
