// TWebFactory::Build: collections, feeds and page files from the loaded model.
#include <malloc.h>
#include <sys/stat.h>

#include "builder/ConsoleLog.h"
#include "builder/site/Feeds.h"
#include "builder/site/Placeholders.h"
#include "builder/site/WebFactory.h"
#include "common/Cp1252.h"
#include "common/DurableFile.h"
#include "common/FileUtil.h"
#include "common/KestError.h"

namespace kl {
namespace {

bool IsExistingFile(const std::string& fsPath) {
    struct stat st {};
    return ::stat(fsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Pages declare UTF-8, so their Windows-1252 text is written as UTF-8, a
// slice at a time so a huge page never exists twice in memory.
void AppendUtf8(TDurableFile& file, std::string_view text) {
    constexpr std::size_t kSlice = 1 << 20;
    for (std::size_t at = 0; at < text.size(); at += kSlice) file.Append(Cp1252ToUtf8(text.substr(at, kSlice)));
}

}  // namespace

// Rendered collections for the pages: made on first use, dropped after the
// last page whose body names them, made again if a later text needs them.
// Rendering depends only on the loaded model and the hyperlink list, so the
// text is the same whenever it is made; a big site then holds one rendered
// collection at a time instead of all of them.
class TWebFactory::TStyledCache {
public:
    TStyledCache(TWebFactory& factory, const TWebPageCollection& pages) : FFactory(factory) {
        const auto& styled = factory.StyledCollections;
        FLastPage.assign(styled.Count(), -1);
        FRendered.assign(styled.Count(), false);
        FPlaceholders.reserve(styled.Count());
        for (std::size_t s = 0; s < styled.Count(); ++s) {
            FPlaceholders.push_back(styled[s].Placeholder());
            for (std::size_t p = 0; p < pages.Count(); ++p)
                if (FindNoCase(pages[p].Body, FPlaceholders[s]) != std::string::npos) FLastPage[s] = long(p);
        }
    }

    // Each styled collection's placeholder (case ignored) becomes its text,
    // in load order.
    [[nodiscard]] std::string Replace(std::string text) {
        auto& styled = FFactory.StyledCollections;
        for (std::size_t s = 0; s < styled.Count(); ++s) {
            if (FindNoCase(text, FPlaceholders[s]) == std::string::npos) continue;
            if (!FRendered[s]) {
                styled[s].Text = FFactory.RenderCollection(*styled[s].Collection, *styled[s].Template);
                FRendered[s] = true;
            }
            ReplaceNoCase(text, FPlaceholders[s], styled[s].Text);
        }
        return text;
    }

    void DoneWithPage(std::size_t page) {
        auto& styled = FFactory.StyledCollections;
        for (std::size_t s = 0; s < styled.Count(); ++s) {
            if (FRendered[s] && FLastPage[s] <= long(page)) {
                std::string().swap(styled[s].Text);
                FRendered[s] = false;
            }
        }
    }

private:
    TWebFactory& FFactory;
    std::vector<std::string> FPlaceholders;  // per styled collection
    std::vector<long> FLastPage;
    std::vector<bool> FRendered;
};

void TWebFactory::Build() {
    try {
        BuildSteps();
    } catch (const std::exception& e) {
        LogError(std::string("Build failed ") + e.what());
        throw;
    }
}

void TWebFactory::CheckPageNames() const {
    for (std::size_t p = 0; p < Pages.Count(); ++p) {
        const TWebPage& page = Pages[p];
        if (!IsSafePageName(page.Name)) {
            throw EKestError("Page " + std::to_string(page.Id) + " has the name \"" + Cp1252ToUtf8(page.Name) +
                             "\", which is not a plain file name inside the project folder");
        }
    }
}

void TWebFactory::BuildSteps() {
    const std::string folder = FBuilder.ProjectFolder();  // file-system form, ends with "/"
    // Nothing may be written outside the project folder: refuse before any file.
    CheckPageNames();

    LogStep("Add files");
    Images.AddFolder(folder + "images/");

    LogStep("Get Hyperlinks");
    std::string hyperlinks;
    for (std::size_t i = 0; i < Items.Count(); ++i) {
        const TWebData& d = Items[i].Data;
        std::string target;
        if (!d.Url.empty())
            target = d.Url;
        else if (d.Page)
            target = d.Page->Name + "#item_" + std::to_string(d.Id);
        else
            continue;
        hyperlinks += HtmlEncode(d.Name) + "=" + target + "\r\n";
    }
    if (IBuilderConverter* converter = FBuilder.Converter()) converter->SetHyperlinkList(hyperlinks);

    LogStep("Progress 11");
    for (std::size_t i = 0; i < Items.Count(); ++i) {
        const TWebData& d = Items[i].Data;
        const std::string path = Cp1252ToUtf8(TrimText(d.FileData.FileName()));
        if (path.empty()) continue;
        Log(path);
        if (!IsExistingFile(path))
            Log("The file " + path + " (for Web Item \"" + Cp1252ToUtf8(d.Name) + "\") does not exist");
        FFiles.Add(path, "download/");
    }

    LogStep("Progress 12");
    for (std::size_t s = 0; s < StyledCollections.Count(); ++s) {
        TStyledCollection& styled = StyledCollections[s];
        if (styled.Template->Name == "ATOM" && styled.Collection->Code == "NEWS") WriteAtomFeed(styled);
    }
    for (std::size_t c = 0; c < Collections.Count(); ++c) {
        if (Collections[c].Code == "NEWS") WriteRdfFeed(Collections[c]);
    }

    LogStep("Progress 13");
    IBuilderConverter* converter = FBuilder.Converter();
    for (std::size_t p = 0; p < Pages.Count(); ++p) {
        TWebPage& page = Pages[p];
        const std::string name = Cp1252ToUtf8(page.Name);
        if (page.HeadTags.find('\0') != std::string::npos)
            throw EKestError("Character 0 detected in " + name + " headtags");
        if (converter) {
            converter->SetPageHead(page.Title, page.HeadTags, page.Abstract, page.Keywords);
            page.Header = converter->HeadText();
            page.Footer = converter->FootText();
        }
        if (page.Body.find('\0') != std::string::npos) throw EKestError("Character 0 detected in " + name + " body");
        // The replacements themselves cannot fail; they run page by page
        // below, so only one expanded page is in memory at a time.
        Log("Replace Snippets in " + name);
    }

    LogStep("Progress 14");
    // Collections are rendered when a page first needs them (see TStyledCache).
    TStyledCache cache(*this, Pages);
    for (std::size_t p = 0; p < Pages.Count(); ++p) {
        TWebPage& page = Pages[p];
        page.Output = cache.Replace(page.Body);
        page.Output = Snippets.Replace(std::move(page.Output));
        page.Output = Images.Replace(std::move(page.Output));
        page.Output = Templates.RemoveTemplateNames(std::move(page.Output));
        cache.DoneWithPage(p);
        // The file system and the console speak UTF-8; the name keeps its
        // database form until here (links and feeds use it).
        page.Name = folder + Cp1252ToUtf8(page.Name);
        TDurableFile file(page.Name);
        for (const std::string* part : {&page.Header, &page.Output, &page.Footer}) {
            AppendUtf8(file, *part);
            file.Append("\r\n");
        }
        file.Commit();
        // The file holds the page now.
        std::string().swap(page.Output);
        ::malloc_trim(0);  // give big freed texts back to the system
        FFiles.Add(page.Name, "");
        Log(page.Name + " saved.");
    }

    LogStep("Build complete");
}

TFeedInput TWebFactory::FeedInput(const TWebCollection& collection) const {
    TFeedInput input{
        ProjectName, RemoteRoot, collection.Data.Page ? collection.Data.Page->Name : std::string("index.html"), {}};
    input.Items.assign(collection.Items.begin(), collection.Items.end());
    return input;
}

void TWebFactory::WriteAtomFeed(TStyledCollection& styled) {
    TWebCollection& collection = *styled.Collection;
    std::string content = RenderCollection(collection, *styled.Template);
    content = Images.Replace(Snippets.Replace(std::move(content)));
    ReplaceExact(content, "<img src=\"images/", "<img src=\"" + XmlEncode(RemoteRoot) + "images/");

    const TDateTime now = NowLocal();
    const std::string updated = FormatFeedTime(now, LocalUtcOffsetMinutes(now));
    const std::string path = FBuilder.ProjectFolder() + Cp1252ToUtf8(collection.Code) + "-atom.xml";
    WriteFileAtomic(path, ComposeAtomFeed(FeedInput(collection), content, updated));
    FFiles.Add(path, "");
}

void TWebFactory::WriteRdfFeed(TWebCollection& collection) {
    const std::string path = FBuilder.ProjectFolder() + Cp1252ToUtf8(collection.Code) + ".rdf.xml";
    WriteFileAtomic(path, ComposeRdfFeed(FeedInput(collection)));
    FFiles.Add(path, "");
}

}  // namespace kl
