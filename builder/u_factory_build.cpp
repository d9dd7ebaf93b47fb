// TWebFactory::Build: collections, feeds and page files from the loaded model.
#include <malloc.h>
#include <sys/stat.h>

#include "builder/BuilderText.h"
#include "builder/klLogging.h"
#include "builder/u_factory.h"
#include "builder/u_feeds.h"
#include "common/Cp1252.h"
#include "common/FileUtil.h"
#include "common/KestError.h"

namespace kl {
namespace {

bool IsExistingFile(const std::string& fsPath) {
    struct stat st {};
    return ::stat(fsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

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
            throw EKestError("Page " + std::to_string(page.Id) + " has the name \"" +
                             Cp1252ToUtf8(page.Name) +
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
        if (!d.Url.empty()) target = d.Url;
        else if (d.Page) target = d.Page->Name + "#item_" + std::to_string(d.Id);
        else continue;
        hyperlinks += HtmlEncode(d.Name) + "=" + target + "\r\n";
    }
    if (IBuilderConverter* converter = FBuilder.Converter()) converter->SetHyperlinkList(hyperlinks);

    LogStep("Progress 11");
    for (std::size_t i = 0; i < Items.Count(); ++i) {
        const TWebData& d = Items[i].Data;
        const std::string path = TrimText(d.FileData.FileName());
        if (path.empty()) continue;
        Log(Cp1252ToUtf8(path));
        if (!IsExistingFile(Cp1252ToUtf8(path))) {
            Log("The file " + Cp1252ToUtf8(path) + " (for Web Item \"" + Cp1252ToUtf8(d.Name) +
                "\") does not exist");
        }
        FFiles.Add(Cp1252ToUtf8(path), "download/");
    }

    LogStep("Progress 12");
    for (std::size_t s = 0; s < StyledCollections.Count(); ++s) {
        TStyledCollection& styled = StyledCollections[s];
        styled.Text = RenderCollection(*styled.Collection, *styled.Template);
    }
    for (std::size_t s = 0; s < StyledCollections.Count(); ++s) {
        TStyledCollection& styled = StyledCollections[s];
        if (styled.Template->Name == "ATOM" && styled.Collection->Code == "NEWS") WriteAtomFeed(styled);
    }
    for (std::size_t c = 0; c < Collections.Count(); ++c) {
        if (Collections[c].Code == "NEWS") WriteRdfFeed(Collections[c]);
    }

    // Every collection is rendered now: item texts are not needed any more,
    // and a big site needs the memory for its pages.
    for (std::size_t i = 0; i < Items.Count(); ++i) std::string().swap(Items[i].Data.Text);
    ::malloc_trim(0);  // give the freed heap pages back to the system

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
        if (page.Body.find('\0') != std::string::npos)
            throw EKestError("Character 0 detected in " + name + " body");
        // The replacements themselves cannot fail; they run page by page
        // below, so only one expanded page is in memory at a time.
        Log("Replace Snippets in " + name);
    }

    LogStep("Progress 14");
    for (std::size_t p = 0; p < Pages.Count(); ++p) {
        TWebPage& page = Pages[p];
        page.Output = StyledCollections.Replace(page.Body);
        page.Output = Snippets.Replace(std::move(page.Output));
        page.Output = Images.Replace(std::move(page.Output));
        page.Output = Templates.RemoveTemplateNames(std::move(page.Output));
        // The file system and the console speak UTF-8; the name keeps its
        // database form until here (links and feeds use it).
        page.Name = folder + Cp1252ToUtf8(page.Name);
        // Pages declare UTF-8, so their Windows-1252 text is written as UTF-8.
        std::string bytes = Cp1252ToUtf8(page.Header);
        bytes += "\r\n";
        bytes += Cp1252ToUtf8(page.Output);
        bytes += "\r\n";
        bytes += Cp1252ToUtf8(page.Footer);
        bytes += "\r\n";
        // The file holds the page now.
        std::string().swap(page.Output);
        WriteFileAtomic(page.Name, bytes);
        FFiles.Add(page.Name, "");
        Log(page.Name + " saved.");
    }

    LogStep("Build complete");
}

std::string TWebFactory::FeedPageName(const TWebCollection& collection) const {
    return collection.Data.Page ? collection.Data.Page->Name : std::string("index.html");
}

void TWebFactory::WriteAtomFeed(TStyledCollection& styled) {
    TWebCollection& collection = *styled.Collection;
    std::string content = RenderCollection(collection, *styled.Template);
    content = Images.Replace(Snippets.Replace(std::move(content)));
    ReplaceExact(content, "<img src=\"images/", "<img src=\"" + XmlEncode(RemoteRoot) + "images/");

    TFeedInput input{ProjectName, RemoteRoot, FeedPageName(collection), {}};
    input.Items.assign(collection.Items.begin(), collection.Items.end());
    const TDateTime now = NowLocal();
    const std::string updated = FormatFeedTime(now, LocalUtcOffsetMinutes(now));
    const std::string path = FBuilder.ProjectFolder() + Cp1252ToUtf8(collection.Code) + "-atom.xml";
    WriteFileAtomic(path, ComposeAtomFeed(input, content, updated));
    FFiles.Add(path, "");
}

void TWebFactory::WriteRdfFeed(TWebCollection& collection) {
    TFeedInput input{ProjectName, RemoteRoot, FeedPageName(collection), {}};
    input.Items.assign(collection.Items.begin(), collection.Items.end());
    const std::string path = FBuilder.ProjectFolder() + Cp1252ToUtf8(collection.Code) + ".rdf.xml";
    WriteFileAtomic(path, ComposeRdfFeed(input));
    FFiles.Add(path, "");
}

}  // namespace kl
