// TWebFactory: the whole project in memory, loaded in ten steps, and the
// build that writes pages and news feeds from it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "builder/BuilderInterfaces.h"
#include "builder/model/WebCollection.h"
#include "builder/model/WebFile.h"
#include "builder/model/WebItem.h"
#include "builder/model/WebItemLink.h"
#include "builder/model/WebPage.h"
#include "builder/model/WebSnippet.h"
#include "builder/model/WebTemplate.h"
#include "builder/site/Images.h"

namespace kl {

struct TFeedInput;

// Page name as a URL path segment: UTF-8, every byte but the unreserved
// ones (letters, digits, "-._~") as "%" + two upper-case hex digits.
[[nodiscard]] std::string PercentEncoded(std::string_view utf8);

class TWebFactory : public IFactory {
public:
    // `builder` supplies every setting and must outlive the factory.
    explicit TWebFactory(ILoomzBuilder& builder);
    ~TWebFactory() override;

    void Load() override;
    void Build() override;
    void ShowHomePage() override;
    void ReleaseModel() override;
    [[nodiscard]] const TFileCollection& Files() const override { return FFiles; }

    // RTF (text starting with "{") through the converter, anything else
    // through HtmlEncode.
    [[nodiscard]] std::string ConvertText(const std::string& text);

    // The first item link of exactly this collection and item, or nullptr.
    [[nodiscard]] TWebItemLink* FindItemLink(TWebCollection& collection, TWebItem& item) const;
    // Logs "look for " + name; the first template named exactly `name`, or nullptr.
    [[nodiscard]] TWebTemplate* FindTemplateByName(const std::string& name);

    // Header, each item's expansion and footer, each followed by CR LF.
    [[nodiscard]] std::string RenderCollection(TWebCollection& collection, TWebTemplate& tmpl);
    // One item through the template, its link groups replaced.
    [[nodiscard]] std::string RenderItem(TWebItem& item, TWebTemplate& tmpl, TWebItemLink* link,
                                         const TWebData* collection);
    // A link group through its link template (empty when it has none).
    [[nodiscard]] std::string RenderGroup(TWebLinkGroup& group);

    // The model, for the build and for tests.
    TWebPageCollection Pages;
    TWebCollections Collections;
    TStyledCollections StyledCollections;
    TWebItemCollection Items;
    TWebTemplateCollection Templates;
    TWebSnippetCollection Snippets;
    TImageCollection Images;
    TWebItemLinkCollection ItemLinks;
    TWebPage* HomePage = nullptr;
    int32_t HomePageId = 0;
    std::string ProjectName;
    std::string RemoteRoot;

    // Wires a new template's OnConvertText, a new item's OnFindTemplate and
    // a new collection's OnFindItemLink to this factory.
    void Attach(TWebTemplate& tmpl);
    void Attach(TWebItem& item);
    void Attach(TWebCollection& collection);

private:
    class TStyledCache;
    void BuildSteps();
    // Refuses, before anything is written, page names that leave the folder
    // or that name one file twice (another page, a feed, a folder we read).
    void CheckPageNames() const;
    // Names of the files the build writes besides the pages.
    [[nodiscard]] std::vector<std::string> OwnFileNames() const;
    void WriteAtomFeed(TStyledCollection& styled);
    void WriteRdfFeed(TWebCollection& collection);
    // "sitemap.xml": one <url> per written page under the remote root.
    void WriteSitemap();
    // The collection's feed facts; item anchors are on its page, else on "index.html".
    [[nodiscard]] TFeedInput FeedInput(const TWebCollection& collection) const;

    // One warning line per cause, however often the cause shows.
    void Warn(const std::string& text);
    // Warns about each placeholder left in a page's text that names nothing.
    void WarnUnknownPlaceholders(const TWebPage& page);

    ILoomzBuilder& FBuilder;
    TFileCollection FFiles;
    std::unordered_set<std::string> FMissingLinkTemplates;  // logged once each
    std::unordered_set<std::string> FWarned;
    const TWebData* FConverting = nullptr;  // the item whose texts are being converted
};

}  // namespace kl
