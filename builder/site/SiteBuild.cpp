// TWebFactory::Build: collections, feeds and page files from the loaded model.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "builder/ConsoleLog.h"
#include "builder/site/Feeds.h"
#include "builder/site/OutputFolder.h"
#include "builder/site/Placeholders.h"
#include "builder/site/WebFactory.h"
#include "common/Cp1252.h"
#include "common/DurableFile.h"
#include "common/FileUtil.h"
#include "common/KestError.h"
#include "common/StringList.h"

namespace kl {
namespace {

bool IsExistingFile(const std::string& fsPath) {
    struct stat st {};
    return ::stat(fsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Pages declare UTF-8, so their Windows-1252 text is handed on as UTF-8, a
// slice at a time so a huge page never exists twice in memory.
template <class Sink>
void EachUtf8Slice(std::string_view text, const Sink& sink) {
    constexpr std::size_t kSlice = 1 << 20;
    for (std::size_t at = 0; at < text.size(); at += kSlice) sink(Cp1252ToUtf8(text.substr(at, kSlice)));
}

constexpr const char* kSitemapName = "sitemap.xml";

// UTF-8 text for an XML file: the five special characters escaped.
std::string XmlText(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += ch;
        }
    }
    return out;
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
    // Sites are also served from disks that ignore letter case, so names
    // that differ only in case are one file there.
    const auto describe = [](const TWebPage& page) {
        return "page " + std::to_string(page.Id) + " \"" + Cp1252ToUtf8(page.Name) + "\"";
    };
    std::unordered_map<std::string, std::string> taken;  // lower-cased name -> what claims it
    for (const std::string& name : OwnFileNames()) taken.emplace(AsciiLower(name), "the file \"" + name + "\"");
    for (const char* folder : {"images", "download"})
        taken.emplace(folder, "the folder \"" + std::string(folder) + "\" the build reads");
    for (std::size_t p = 0; p < Pages.Count(); ++p) {
        const TWebPage& page = Pages[p];
        const auto [at, fresh] = taken.emplace(AsciiLower(Cp1252ToUtf8(page.Name)), describe(page));
        if (!fresh) {
            std::string message = describe(page) + " and " + at->second + " have the same name";
            message[0] = 'P';
            throw EKestError(message + " (letter case ignored); rename the page");
        }
    }
}

std::vector<std::string> TWebFactory::OwnFileNames() const {
    std::vector<std::string> names;
    for (std::size_t s = 0; s < StyledCollections.Count(); ++s) {
        const TStyledCollection& styled = StyledCollections[s];
        if (styled.Template->Name == "ATOM" && styled.Collection->Code == "NEWS")
            names.push_back(Cp1252ToUtf8(styled.Collection->Code) + "-atom.xml");
    }
    for (std::size_t c = 0; c < Collections.Count(); ++c)
        if (Collections[c].Code == "NEWS") names.push_back(Cp1252ToUtf8(Collections[c].Code) + ".rdf.xml");
    if (!TrimText(RemoteRoot).empty()) names.emplace_back(kSitemapName);
    return names;
}

void TWebFactory::BuildSteps() {
    const std::string folder = FBuilder.ProjectFolder();  // file-system form, ends with "/"
    // Nothing may be written outside the project folder: refuse before any file.
    CheckPageNames();
    // A killed build leaves its temporary files behind; they are never ours
    // to keep (a page may still carry such a name on purpose).
    std::unordered_set<std::string> pageNames;
    for (std::size_t p = 0; p < Pages.Count(); ++p) pageNames.insert(AsciiLower(Cp1252ToUtf8(Pages[p].Name)));
    RemoveStaleTemporaryFiles(folder, pageNames);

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
            // Control bytes have no place in any XML document.
            converter->SetPageHead(WithoutControlBytes(page.Title), WithoutControlBytes(page.HeadTags),
                                   WithoutControlBytes(page.Abstract), WithoutControlBytes(page.Keywords));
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
        const std::string where = " in page \"" + Cp1252ToUtf8(page.Name) + "\"";
        try {
            page.Output = cache.Replace(page.Body);
            page.Output = Snippets.Replace(std::move(page.Output));
            page.Output = Images.Replace(std::move(page.Output));
            page.Output = Templates.RemoveTemplateNames(std::move(page.Output));
        } catch (const EKestError& e) {
            throw EKestError(e.what() + where);
        }
        if (page.Output.size() > kMaxOutputBytes) throw EKestError("The text is larger than 64 MB" + where);
        WarnUnknownPlaceholders(page);
        cache.DoneWithPage(p);
        // The file system and the console speak UTF-8. The name itself stays
        // the page's link target: later pages and feeds link to it relative
        // to the site root, never by where this machine keeps the file.
        page.FilePath = folder + Cp1252ToUtf8(page.Name);
        const auto eachSlice = [&page](const auto& sink) {
            for (const std::string* part : {&page.Header, &page.Output, &page.Footer}) {
                EachUtf8Slice(*part, sink);
                sink("\r\n");
            }
        };
        // A page whose bytes did not change keeps its file and its time, so
        // an upload of what changed sends only real changes.
        TSameContent same(page.FilePath);
        eachSlice([&same](std::string_view bytes) { same.Feed(bytes); });
        if (!same.Same()) {
            TDurableFile file(page.FilePath);
            eachSlice([&file](std::string_view bytes) { file.Append(bytes); });
            file.Commit();
        }
        // The file holds the page now.
        std::string().swap(page.Output);
        ::malloc_trim(0);  // give big freed texts back to the system
        FFiles.Add(page.FilePath, "");
        Log(page.FilePath + " saved.");
    }

    if (!TrimText(RemoteRoot).empty()) WriteSitemap();

    LogStep("Build complete");
}

std::string PercentEncoded(std::string_view utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                ch == '-' || ch == '.' || ch == '_' || ch == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

void TWebFactory::WriteSitemap() {
    // Search engines find every page, each with the time its file last
    // changed (kept by unchanged rebuilds).
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    const std::string root = XmlText(Cp1252ToUtf8(WithoutControlBytes(RemoteRoot)));
    for (std::size_t p = 0; p < Pages.Count(); ++p) {
        const TWebPage& page = Pages[p];
        struct stat st {};
        if (::stat(page.FilePath.c_str(), &st) != 0) continue;
        char lastmod[32];
        std::tm utc{};
        ::gmtime_r(&st.st_mtime, &utc);
        std::strftime(lastmod, sizeof lastmod, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
        xml += "<url><loc>" + root + XmlText(PercentEncoded(Cp1252ToUtf8(page.Name))) + "</loc><lastmod>" + lastmod +
               "</lastmod></url>\n";
    }
    xml += "</urlset>\n";
    const std::string path = FBuilder.ProjectFolder() + kSitemapName;
    WriteFileIfChanged(path, xml);
    FFiles.Add(path, "");
}

void TWebFactory::WarnUnknownPlaceholders(const TWebPage& page) {
    const std::string& text = page.Output;
    const auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    };
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'f'); };
    for (std::size_t at = text.find('%'); at != std::string::npos;) {
        std::size_t end = at + 1;
        while (end < text.size() && isNameChar(text[end])) ++end;
        const std::size_t length = end - at - 1;
        if (end >= text.size() || text[end] != '%' || length == 0) {
            at = text.find('%', at + 1);
            continue;
        }
        const std::string name = text.substr(at, length + 2);
        at = text.find('%', end + 1);
        // "50% or 20%" holds no name; "%C3%A9" is an address's escaped byte.
        const bool escapedByte = length == 2 && isHex(name[1]) && isHex(name[2]);
        const bool startsWithLetter = (name[1] | 32) >= 'a' && (name[1] | 32) <= 'z';
        if (escapedByte || !startsWithLetter || FMissingLinkTemplates.count(name)) continue;
        Warn("page \"" + Cp1252ToUtf8(page.Name) + "\" shows " + Cp1252ToUtf8(name) +
             " as it is: no snippet, template, image or link group has that name");
    }
}

TFeedInput TWebFactory::FeedInput(const TWebCollection& collection) const {
    TFeedInput input{ProjectName,
                     RemoteRoot,
                     collection.Data.Page ? collection.Data.Page->Name : std::string("index.html"),
                     {collection.Items.begin(), collection.Items.end()},
                     FBuilder.ProjectId(),
                     collection.Code};
    return input;
}

void TWebFactory::WriteAtomFeed(TStyledCollection& styled) {
    TWebCollection& collection = *styled.Collection;
    TWebTemplate& tmpl = *styled.Template;
    const std::string fileName = Cp1252ToUtf8(collection.Code) + "-atom.xml";
    const TFeedInput input = FeedInput(collection);
    if (HasNoRemoteRoot(input)) {
        LogWarning("project \"" + Cp1252ToUtf8(ProjectName) + "\" has an empty site URL; " + fileName +
                   " gets tag: ids and relative links");
    }
    const std::string imagesFrom = "<img src=\"images/";
    const std::string imagesTo = "<img src=\"" + XmlEncode(RemoteRoot) + "images/";

    const TDateTime now = NowLocal();
    TDateTime newest = 0;
    std::vector<TAtomEntry> entries;
    entries.reserve(input.Items.size());
    std::size_t size = 0;
    // Each entry shows its own item, so the feed grows with the items, not
    // with their square.
    for (TWebItem* item : collection.Items) {
        TWebItemLink* link = collection.OnFindItemLink ? collection.OnFindItemLink(collection, *item) : nullptr;
        std::string content =
            tmpl.Header + "\r\n" + RenderItem(*item, tmpl, link, &collection.Data) + "\r\n" + tmpl.Footer + "\r\n";
        try {
            content = Images.Replace(Snippets.Replace(std::move(content)));
        } catch (const EKestError& e) {
            throw EKestError(std::string(e.what()) + " in feed \"" + fileName + "\"");
        }
        ReplaceExact(content, imagesFrom, imagesTo);
        size += content.size();
        if (size > kMaxOutputBytes) throw EKestError("The text is larger than 64 MB in feed \"" + fileName + "\"");
        const TDateTime when = item->Data.DateTime != 0 ? item->Data.DateTime : now;
        newest = std::max(newest, when);
        entries.push_back({std::move(content), FormatFeedTime(when, LocalUtcOffsetMinutes(when))});
    }
    if (newest == 0) newest = now;

    const std::string path = FBuilder.ProjectFolder() + fileName;
    const std::string feed = ComposeAtomFeed(input, entries, FormatFeedTime(newest, LocalUtcOffsetMinutes(newest)));
    // Undated items carry the build time: a feed whose items did not change
    // keeps its file.
    if (!std::filesystem::is_regular_file(path) ||
        WithoutUpdatedTimes(ReadFileBytes(path)) != WithoutUpdatedTimes(feed))
        WriteFileAtomic(path, feed);
    FFiles.Add(path, "");
}

void TWebFactory::WriteRdfFeed(TWebCollection& collection) {
    const std::string path = FBuilder.ProjectFolder() + Cp1252ToUtf8(collection.Code) + ".rdf.xml";
    WriteFileIfChanged(path, ComposeRdfFeed(FeedInput(collection)));
    FFiles.Add(path, "");
}

}  // namespace kl
