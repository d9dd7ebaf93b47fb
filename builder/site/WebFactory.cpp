/*
 * Helpers behind the factory's load and build. They turn item text into HTML, either through the
 * builder's RTF converter or by encoding plain text, and they answer the template, link and
 * conversion lookups that Attach wires into templates, items and collections. Those callbacks
 * capture this factory, so the wired objects must not be used after it is gone. The file also
 * opens the home page in a detached browser, logs each distinct warning once and releases the
 * model.
 */
#include "builder/site/WebFactory.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "builder/ConsoleLog.h"
#include "builder/site/Placeholders.h"
#include "common/Cp1252.h"

namespace kl {

TWebFactory::TWebFactory(ILoomzBuilder& builder) : FBuilder(builder) {}

TWebFactory::~TWebFactory() = default;

std::string TWebFactory::ConvertText(const std::string& text) {
    if (!text.empty() && text[0] == '{') {
        IBuilderConverter* converter = FBuilder.Converter();
        // Without a converter, RTF text yields an empty string.
        if (!converter) return std::string();
        std::string html = converter->Convert(text);
        // Each distinct error message is warned only once, because Warn drops exact repeats.
        if (const std::string error = converter->LastConvertError(); !error.empty()) {
            // Names the item only when FConverting is set.
            const std::string owner =
                FConverting ? "item " + std::to_string(FConverting->Id) + " \"" + Cp1252ToUtf8(FConverting->Name) + "\""
                            : std::string("an item");
            Warn(owner + " has a text that starts with \"{\" but is not readable RTF (" + error +
                 "); the page shows only what could be read");
        }
        return html;
    }
    // Plain text may hold markup on purpose; what would break the page goes.
    return HtmlEncode(MarkupSafeText(text));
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
        if (!found && FMissingLinkTemplates.insert(name).second) {
            Log("No link template named " + Cp1252ToUtf8(name) + ": its links are left out");
            Warn("the link group " + Cp1252ToUtf8(name) + " has no link template of that name; its links are left out");
        }
        return found;
    };
}

void TWebFactory::Attach(TWebCollection& collection) {
    collection.OnFindItemLink = [this](TWebCollection& c, TWebItem& i) { return FindItemLink(c, i); };
}

void TWebFactory::ShowHomePage() {
    if (!HomePage) return;
    // Detached grandchild: the caller never waits for the browser, and no
    // zombie is left behind.
    const std::string path = HomePage->FilePath.empty() ? HomePage->Name : HomePage->FilePath;
    // If fork fails, the browser is simply not opened.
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
    // Reaps the first child, which exits at once after forking, so the caller does not wait for
    // the browser.
    int status = 0;
    ::waitpid(child, &status, 0);
}

void TWebFactory::Warn(const std::string& text) {
    if (FWarned.insert(text).second) LogWarning(text);
}

// Holders of references are emptied before what they point at: links name collections and items,
// and collections and items point at pages, so HomePage is reset and Pages goes last.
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
