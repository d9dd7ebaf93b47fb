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
    explicit TQxOptions(TObject* owner = nullptr) noexcept : FOwner(owner) {}
    [[nodiscard]] TObject* Owner() const noexcept { return FOwner; }
    [[nodiscard]] bool IsSubComponent() const noexcept { return true; }
    // Component name: the class name, as the constructor sets it.
    [[nodiscard]] std::string Name() const { return ClassName(); }
    [[nodiscard]] std::string ClassName() const override { return "TQxOptions"; }

private:
    TObject* FOwner;
};

// Everything HeadText writes besides the document type's own lines.
class TQxOptionsHead : public TQxOptions {
public:
    using TQxOptions::TQxOptions;
    [[nodiscard]] std::string ClassName() const override { return "TQxOptionsHead"; }

    [[nodiscard]] bool AddOuterHTML() const noexcept { return FAddOuterHTML; }
    void SetAddOuterHTML(bool v) noexcept { FAddOuterHTML = v; }
    [[nodiscard]] const std::string& DocumentTitle() const noexcept { return FDocumentTitle; }
    void SetDocumentTitle(std::string v) { FDocumentTitle = std::move(v); }
    // Lines copied into the head as they are.
    [[nodiscard]] TStringList& HeadTags() noexcept { return FHeadTags; }
    [[nodiscard]] const TStringList& HeadTags() const noexcept { return FHeadTags; }
    void SetHeadTags(const TStringList& v) { FHeadTags.Assign(v); }
    [[nodiscard]] const std::string& MetaAuthor() const noexcept { return FMetaAuthor; }
    void SetMetaAuthor(std::string v) { FMetaAuthor = std::move(v); }
    [[nodiscard]] const std::string& MetaContentType() const noexcept { return FMetaContentType; }
    void SetMetaContentType(std::string v) { FMetaContentType = std::move(v); }
    [[nodiscard]] const std::string& MetaDescription() const noexcept { return FMetaDescription; }
    void SetMetaDescription(std::string v) { FMetaDescription = std::move(v); }
    [[nodiscard]] const std::string& MetaKeywords() const noexcept { return FMetaKeywords; }
    void SetMetaKeywords(std::string v) { FMetaKeywords = std::move(v); }
    [[nodiscard]] TMetaOptions MetaOptions() const noexcept { return FMetaOptions; }
    void SetMetaOptions(TMetaOptions v) noexcept { FMetaOptions = v; }
    // name=content lines.
    [[nodiscard]] TStringList& MetaTags() noexcept { return FMetaTags; }
    [[nodiscard]] const TStringList& MetaTags() const noexcept { return FMetaTags; }
    void SetMetaTags(const TStringList& v) { FMetaTags.Assign(v); }
    // Lines copied into the style element.
    [[nodiscard]] TStringList& StyleSheetInclude() noexcept { return FStyleSheetInclude; }
    [[nodiscard]] const TStringList& StyleSheetInclude() const noexcept { return FStyleSheetInclude; }
    void SetStyleSheetInclude(const TStringList& v) { FStyleSheetInclude.Assign(v); }
    [[nodiscard]] const std::string& StyleSheetLink() const noexcept { return FStyleSheetLink; }
    void SetStyleSheetLink(std::string v) { FStyleSheetLink = std::move(v); }

private:
    bool FAddOuterHTML = true;
    std::string FDocumentTitle = "Untitled document";
    TStringList FHeadTags;
    std::string FMetaAuthor;
    std::string FMetaContentType = "text/html; charset=UTF-8";
    std::string FMetaDescription;
    std::string FMetaKeywords;
    TMetaOptions FMetaOptions{moMetaGenerator};
    TStringList FMetaTags;
    TStringList FStyleSheetInclude;
    std::string FStyleSheetLink;
};

// The document's default font: written once as a BODY rule and left off
// runs that use it when IncludeDefaultFontStyle is on.
class TQxOptionsOptimize : public TQxOptions {
public:
    using TQxOptions::TQxOptions;
    [[nodiscard]] std::string ClassName() const override { return "TQxOptionsOptimize"; }

    [[nodiscard]] const std::string& DefaultFontColor() const noexcept { return FDefaultFontColor; }
    void SetDefaultFontColor(std::string v) { FDefaultFontColor = std::move(v); }
    [[nodiscard]] const std::string& DefaultFontName() const noexcept { return FDefaultFontName; }
    void SetDefaultFontName(std::string v) { FDefaultFontName = std::move(v); }
    // Points.
    [[nodiscard]] int DefaultFontSize() const noexcept { return FDefaultFontSize; }
    void SetDefaultFontSize(int v) noexcept { FDefaultFontSize = v; }
    [[nodiscard]] bool IncludeDefaultFontStyle() const noexcept { return FIncludeDefaultFontStyle; }
    void SetIncludeDefaultFontStyle(bool v) noexcept { FIncludeDefaultFontStyle = v; }

private:
    std::string FDefaultFontColor = "#000000";
    std::string FDefaultFontName = "Times,serif";
    int FDefaultFontSize = 12;
    bool FIncludeDefaultFontStyle = false;
};

}  // namespace kl
