// Option objects owned by the converter: head options and default-font options.
#pragma once

#include <string>

#include "common/StringList.h"
#include "converter/ConverterTypes.h"

namespace kl {

// Base of the option objects: a sub-component of the converter that owns it,
// named after its own class.
class TQxOptions : public TObject {
public:
    explicit TQxOptions(TObject* owner = nullptr) noexcept : owner_(owner) {}
    [[nodiscard]] TObject* Owner() const noexcept { return owner_; }
    [[nodiscard]] bool IsSubComponent() const noexcept { return true; }
    // Component name: the class name, as the constructor sets it.
    [[nodiscard]] std::string Name() const { return ClassName(); }
    [[nodiscard]] std::string ClassName() const override { return "TQxOptions"; }

private:
    TObject* owner_;
};

// Everything HeadText writes besides the document type's own lines.
class TQxOptionsHead : public TQxOptions {
public:
    using TQxOptions::TQxOptions;
    [[nodiscard]] std::string ClassName() const override { return "TQxOptionsHead"; }

    [[nodiscard]] bool AddOuterHTML() const noexcept { return addOuterHTML_; }
    void SetAddOuterHTML(bool v) noexcept { addOuterHTML_ = v; }
    [[nodiscard]] const std::string& DocumentTitle() const noexcept { return documentTitle_; }
    void SetDocumentTitle(std::string v) { documentTitle_ = std::move(v); }
    // Lines copied into the head as they are.
    [[nodiscard]] TStringList& HeadTags() noexcept { return headTags_; }
    [[nodiscard]] const TStringList& HeadTags() const noexcept { return headTags_; }
    void SetHeadTags(const TStringList& v) { headTags_.Assign(v); }
    [[nodiscard]] const std::string& MetaAuthor() const noexcept { return metaAuthor_; }
    void SetMetaAuthor(std::string v) { metaAuthor_ = std::move(v); }
    [[nodiscard]] const std::string& MetaContentType() const noexcept { return metaContentType_; }
    void SetMetaContentType(std::string v) { metaContentType_ = std::move(v); }
    [[nodiscard]] const std::string& MetaDescription() const noexcept { return metaDescription_; }
    void SetMetaDescription(std::string v) { metaDescription_ = std::move(v); }
    [[nodiscard]] const std::string& MetaKeywords() const noexcept { return metaKeywords_; }
    void SetMetaKeywords(std::string v) { metaKeywords_ = std::move(v); }
    [[nodiscard]] TMetaOptions MetaOptions() const noexcept { return metaOptions_; }
    void SetMetaOptions(TMetaOptions v) noexcept { metaOptions_ = v; }
    // name=content lines.
    [[nodiscard]] TStringList& MetaTags() noexcept { return metaTags_; }
    [[nodiscard]] const TStringList& MetaTags() const noexcept { return metaTags_; }
    void SetMetaTags(const TStringList& v) { metaTags_.Assign(v); }
    // Lines copied into the style element.
    [[nodiscard]] TStringList& StyleSheetInclude() noexcept { return styleSheetInclude_; }
    [[nodiscard]] const TStringList& StyleSheetInclude() const noexcept { return styleSheetInclude_; }
    void SetStyleSheetInclude(const TStringList& v) { styleSheetInclude_.Assign(v); }
    [[nodiscard]] const std::string& StyleSheetLink() const noexcept { return styleSheetLink_; }
    void SetStyleSheetLink(std::string v) { styleSheetLink_ = std::move(v); }

private:
    bool addOuterHTML_ = true;
    std::string documentTitle_ = "Untitled document";
    TStringList headTags_;
    std::string metaAuthor_;
    std::string metaContentType_ = "text/html; charset=UTF-8";
    std::string metaDescription_;
    std::string metaKeywords_;
    TMetaOptions metaOptions_{moMetaGenerator};
    TStringList metaTags_;
    TStringList styleSheetInclude_;
    std::string styleSheetLink_;
};

// The document's default font: written once as a BODY rule and left off
// runs that use it when IncludeDefaultFontStyle is on.
class TQxOptionsOptimize : public TQxOptions {
public:
    using TQxOptions::TQxOptions;
    [[nodiscard]] std::string ClassName() const override { return "TQxOptionsOptimize"; }

    [[nodiscard]] const std::string& DefaultFontColor() const noexcept { return defaultFontColor_; }
    void SetDefaultFontColor(std::string v) { defaultFontColor_ = std::move(v); }
    [[nodiscard]] const std::string& DefaultFontName() const noexcept { return defaultFontName_; }
    void SetDefaultFontName(std::string v) { defaultFontName_ = std::move(v); }
    // Points.
    [[nodiscard]] int DefaultFontSize() const noexcept { return defaultFontSize_; }
    void SetDefaultFontSize(int v) noexcept { defaultFontSize_ = v; }
    [[nodiscard]] bool IncludeDefaultFontStyle() const noexcept { return includeDefaultFontStyle_; }
    void SetIncludeDefaultFontStyle(bool v) noexcept { includeDefaultFontStyle_ = v; }

private:
    std::string defaultFontColor_ = "#000000";
    std::string defaultFontName_ = "Times,serif";
    int defaultFontSize_ = 12;
    bool includeDefaultFontStyle_ = false;
};

}  // namespace kl
