// The converter component: every published option with its initial value,
// the events, levelled logging, font name replacement and the element and
// run markup shared by the body output (defined in html/RunMarkup.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/StringList.h"
#include "converter/ConverterInterfaces.h"
#include "converter/ConverterOptions.h"
#include "converter/ConverterTypes.h"
#include "converter/html/Formatter.h"
#include "converter/html/TranslatorBase.h"

namespace kl {

class ISimpleDomTextNode;
class IQxPictureAdapter;

class TQxBase : public TObject, public IQxWriterOptions {
public:
    explicit TQxBase(TObject* owner = nullptr);
    ~TQxBase() override;
    TQxBase(const TQxBase&) = delete;
    TQxBase& operator=(const TQxBase&) = delete;

    [[nodiscard]] std::string ClassName() const override { return "TQxBase"; }
    [[nodiscard]] TObject* Owner() const noexcept { return FOwner; }

    // --- published options (getter named after the option, setter Set...) ---
    [[nodiscard]] bool ConvertEmptyParagraphs() const noexcept { return FConvertEmptyParagraphs; }
    void SetConvertEmptyParagraphs(bool v) noexcept { FConvertEmptyParagraphs = v; }
    [[nodiscard]] bool ConvertHyperlinks() const noexcept { return FConvertHyperlinks; }
    void SetConvertHyperlinks(bool v) noexcept { FConvertHyperlinks = v; }
    [[nodiscard]] bool ConvertIndent() const noexcept { return FConvertIndent; }
    void SetConvertIndent(bool v) noexcept { FConvertIndent = v; }
    [[nodiscard]] bool ConvertLanguage() const noexcept override { return FConvertLanguage; }
    void SetConvertLanguage(bool v) noexcept { FConvertLanguage = v; }
    [[nodiscard]] bool ConvertPictures() const noexcept { return FConvertPictures; }
    void SetConvertPictures(bool v) noexcept { FConvertPictures = v; }
    // Tables become table elements (rows, cells, horizontal merges as
    // colspan) instead of tabs and line breaks. Off by default.
    [[nodiscard]] bool ConvertTables() const noexcept { return FConvertTables; }
    // With ConvertTables, cells keep their widths ("\\cellx") and borders
    // ("\\clbrdrt" ...): CSS where the document type has style attributes,
    // a width attribute in the transitional types. Off by default.
    [[nodiscard]] bool ConvertCellFormats() const noexcept { return FConvertCellFormats; }
    void SetConvertCellFormats(bool v) noexcept { FConvertCellFormats = v; }
    // Word lists (list table, "\\ls", "\\ilvl") and "\\pn" lists become
    // nested ul/ol with their numbering and start. Off by default.
    [[nodiscard]] bool ConvertLists() const noexcept { return FConvertLists; }
    // Paragraphs with an outline level ("\\outlinelevel", or a style named
    // "heading N") become h1 to h6, HeadingOffset levels lower (an item on a
    // page under the page's own h1 wants 1). Off by default.
    // Footnotes and endnotes get a numbered reference in the text and are
    // listed at the end of the body, linked both ways. Off by default.
    [[nodiscard]] bool ConvertNotes() const noexcept { return FConvertNotes; }
    void SetConvertNotes(bool v) noexcept { FConvertNotes = v; }
    // A font table whose entries have no groups of their own (as the Mac's
    // Cocoa writer makes them) keeps every font, not one. Off by default.
    [[nodiscard]] bool KeepUngroupedFonts() const noexcept { return FKeepUngroupedFonts; }
    void SetKeepUngroupedFonts(bool v) noexcept { FKeepUngroupedFonts = v; }
    [[nodiscard]] bool ConvertHeadings() const noexcept { return FConvertHeadings; }
    void SetConvertHeadings(bool v) noexcept { FConvertHeadings = v; }
    [[nodiscard]] int HeadingOffset() const noexcept { return FHeadingOffset; }
    void SetHeadingOffset(int v) noexcept { FHeadingOffset = v < 0 ? 0 : v > 5 ? 5 : v; }
    void SetConvertLists(bool v) noexcept { FConvertLists = v; }
    void SetConvertTables(bool v) noexcept { FConvertTables = v; }
    [[nodiscard]] bool ConvertSpaces() const noexcept { return FConvertSpaces; }
    void SetConvertSpaces(bool v) noexcept { FConvertSpaces = v; }
    [[nodiscard]] bool ConvertToPlainText() const noexcept { return FConvertToPlainText; }
    void SetConvertToPlainText(bool v) noexcept { FConvertToPlainText = v; }
    [[nodiscard]] bool ConvertUsingPrettyIndents() const noexcept { return FConvertUsingPrettyIndents; }
    void SetConvertUsingPrettyIndents(bool v) noexcept { FConvertUsingPrettyIndents = v; }
    [[nodiscard]] bool DebugMode() const noexcept { return false; }
    // Only false is accepted: true throws EKestError.
    void SetDebugMode(bool v);
    [[nodiscard]] const std::string& DefaultLanguage() const noexcept override { return FDefaultLanguage; }
    void SetDefaultLanguage(std::string v) { FDefaultLanguage = std::move(v); }
    [[nodiscard]] TDocumentType DocumentType() const noexcept { return FDocumentType; }
    // A new value replaces the translator; the same value or one outside the
    // eight types changes nothing.
    void SetDocumentType(TDocumentType v);
    // element=class lines for p, ol, ul, li, br.
    [[nodiscard]] TStringList& ElementClasses() noexcept { return FElementClasses; }
    [[nodiscard]] const TStringList& ElementClasses() const noexcept { return FElementClasses; }
    // element=css-text lines.
    [[nodiscard]] TStringList& ElementStyles() noexcept { return FElementStyles; }
    [[nodiscard]] const TStringList& ElementStyles() const noexcept { return FElementStyles; }
    [[nodiscard]] TFontConversionOptions FontConversionOptions() const noexcept override {
        return FFontConversionOptions;
    }
    void SetFontConversionOptions(TFontConversionOptions v) noexcept { FFontConversionOptions = v; }
    [[nodiscard]] TFontSizeScale FontSizeScale() const noexcept { return FFontSizeScale; }
    void SetFontSizeScale(TFontSizeScale v) noexcept { FFontSizeScale = v; }
    // link-text=URL lines for hoUseHyperlinkList. Lookups go through an
    // index that the non-const accessor and the setter mark stale: edit the
    // list through a fresh HyperlinkList() call, not through a reference
    // kept from before a conversion.
    [[nodiscard]] TStringList& HyperlinkList() noexcept {
        FHyperlinkIndexStale = true;
        return FHyperlinkList;
    }
    [[nodiscard]] const TStringList& HyperlinkList() const noexcept { return FHyperlinkList; }
    void SetHyperlinkList(const TStringList& v) {
        FHyperlinkList.Assign(v);
        FHyperlinkIndexStale = true;
    }
    // URL of the first line named `linkText` (ASCII case ignored; when no
    // name matches as written, character references count as the
    // characters they stand for), empty if none.
    [[nodiscard]] std::string HyperlinkTarget(std::string_view linkText);
    [[nodiscard]] THyperlinkOptions HyperlinkOptions() const noexcept { return FHyperlinkOptions; }
    void SetHyperlinkOptions(THyperlinkOptions v) noexcept { FHyperlinkOptions = v; }
    [[nodiscard]] bool IncludeDocType() const noexcept { return FIncludeDocType; }
    void SetIncludeDocType(bool v) noexcept { FIncludeDocType = v; }
    [[nodiscard]] bool IncludeXMLDeclaration() const noexcept { return FIncludeXMLDeclaration; }
    void SetIncludeXMLDeclaration(bool v) noexcept { FIncludeXMLDeclaration = v; }
    [[nodiscard]] TLogLevel LogLevel() const noexcept { return FLogLevel; }
    void SetLogLevel(TLogLevel v) noexcept { FLogLevel = v; }
    // name=replacement lines, applied by ReplaceFontName.
    [[nodiscard]] TStringList& ReplaceFonts() noexcept { return FReplaceFonts; }
    [[nodiscard]] const TStringList& ReplaceFonts() const noexcept { return FReplaceFonts; }
    void SetReplaceFonts(const TStringList& v) { FReplaceFonts.Assign(v); }
    // Markup written for an RTF tab.
    [[nodiscard]] const std::string& TabString() const noexcept override { return FTabString; }
    void SetTabString(std::string v) { FTabString = std::move(v); }
    [[nodiscard]] const std::string& TabMarkup() const override;
    [[nodiscard]] std::string Version() const { return "4.5"; }
    void SetVersion(std::string_view) noexcept {}
    [[nodiscard]] TQxOptionsHead& OptionsHead() noexcept { return *FOptionsHead; }
    [[nodiscard]] const TQxOptionsHead& OptionsHead() const noexcept { return *FOptionsHead; }
    // Takes ownership; the previous object is freed. nullptr is ignored.
    void SetOptionsHead(std::unique_ptr<TQxOptionsHead> v);
    [[nodiscard]] const TQxOptionsOptimize& OptionsOptimize() const noexcept override { return *FOptionsOptimize; }
    [[nodiscard]] TQxOptionsOptimize& OptionsOptimize() noexcept { return *FOptionsOptimize; }
    void SetOptionsOptimize(std::unique_ptr<TQxOptionsOptimize> v);

    // --- events (empty = not assigned) ---
    TNotifyEvent OnAfterConvert;
    TNotifyEvent OnBeforeConvert;
    TEncodingEvent OnAfterEncode;
    TEncodingEvent OnBeforeEncode;
    THyperlinkEvent OnHyperlink;
    TLogEvent OnLog;
    TProgressEvent OnProgress;
    TReplaceFontEvent OnReplaceFont;

    // --- picture adapter (public, not published) ---
    // Throws EKestError when ConvertPictures is on and no adapter is assigned.
    [[nodiscard]] std::shared_ptr<IQxPictureAdapter> PictureAdapter() const;
    void SetPictureAdapter(std::shared_ptr<IQxPictureAdapter> adapter) { FPictureAdapter = std::move(adapter); }

    // --- shared routines ---
    // Passes the line to OnLog when assigned and level >= LogLevel.
    void LogMessage(TLogLevel level, std::string_view text);
    // OnReplaceFont when assigned, else the ReplaceFonts table (prefix
    // match, case-sensitive, every line in order, last match wins).
    void ReplaceFontName(std::string& name);

    // Run state shared with the reader.
    [[nodiscard]] bool Aborted() const noexcept { return FAborted; }
    // Setting it also sets the stop flag.
    void SetAborted(bool v) noexcept {
        FAborted = v;
        if (v) FStopParsing = true;
    }
    // Counts a conversion run (for NoteIdPrefix).
    void CountConversion() noexcept { ++FConversions; }
    [[nodiscard]] bool StopParsing() const noexcept { return FStopParsing; }
    void SetStopParsing(bool v) noexcept { FStopParsing = v; }

    [[nodiscard]] IQxTranslator& Translator() const noexcept { return *FTranslator; }
    [[nodiscard]] IQxFormatter& Formatter() const noexcept { return *FFormatter; }

    // --- element markup, built from ElementClasses/ElementStyles at call time ---
    // " class=\"..\"" (escaped), empty when the element has no class.
    [[nodiscard]] std::string ClassAttribute(std::string_view element) const;
    // " style=\"..\"" (escaped), empty when the element has no style.
    [[nodiscard]] std::string ElementStyleAttribute(std::string_view element) const;
    [[nodiscard]] std::string EmptyParagraphMarkup() const;
    [[nodiscard]] std::string LineBreakMarkup() const override;
    [[nodiscard]] std::string NoteIdPrefix() const override;
    [[nodiscard]] std::string OrderedListStart() const;
    [[nodiscard]] std::string UnorderedListStart() const;
    [[nodiscard]] std::string ListItemStart() const;

    // --- run encoding ---
    // The markup of one run; changes the run in place (encoded flag, text,
    // properties), so a second call gives the same markup.
    [[nodiscard]] std::string EncodeRun(ISimpleDomTextNode& run);
    // Turns the run's (escaped) text into a link as HyperlinkOptions say.
    void MakeHyperlink(ISimpleDomTextNode& run);
    // The same on escaped 8-bit text.
    void MakeHyperlinkText(std::string& text);
    // A complete link for a known address (HYPERLINK field results):
    // "<a href=\"URL\"[ target=\"_blank\"]>TEXT</a>", both parts escaped.
    [[nodiscard]] std::string HyperlinkMarkup(std::u16string_view url, std::u16string_view text) const;
    // Only the start tag of such a link.
    [[nodiscard]] std::string LinkStartTag(std::u16string_view url) const;

    // Attribute values given as 8-bit (Windows-1252) text, escaped for the type.
    [[nodiscard]] std::string EncodeAttribute(std::string_view cp1252) const;

private:
    [[nodiscard]] std::string TargetAttribute() const;
    void RebuildHyperlinkIndex();
    [[nodiscard]] long FindHyperlink(std::string_view linkText) const;
    [[nodiscard]] std::string ElementAttributes(std::string_view element) const;

    TObject* FOwner;
    bool FConvertEmptyParagraphs = false;
    bool FConvertHyperlinks = false;
    bool FConvertIndent = false;
    bool FConvertLanguage = false;
    bool FConvertPictures = false;
    bool FConvertSpaces = false;
    bool FConvertTables = false;
    bool FConvertCellFormats = false;
    bool FConvertLists = false;
    bool FConvertHeadings = false;
    bool FConvertNotes = false;
    bool FKeepUngroupedFonts = false;
    int FConversions = 0;  // conversions run so far, for NoteIdPrefix
    int FHeadingOffset = 0;
    bool FConvertToPlainText = false;
    bool FConvertUsingPrettyIndents = true;
    std::string FDefaultLanguage;
    TDocumentType FDocumentType = dtXHTML_10_Strict;
    TStringList FElementClasses;
    TStringList FElementStyles;
    TFontConversionOptions FFontConversionOptions = TFontConversionOptions::FromBits(31);
    TFontSizeScale FFontSizeScale = fsPoint;
    TStringList FHyperlinkList;
    std::unordered_map<std::string, std::size_t> FHyperlinkIndex;       // upper-cased name -> first line
    std::unordered_map<std::string, std::size_t> FHyperlinkLooseIndex;  // same, references resolved
    std::size_t FHyperlinkIndexCount = 0;
    bool FHyperlinkIndexStale = true;
    THyperlinkOptions FHyperlinkOptions;
    bool FIncludeDocType = true;
    bool FIncludeXMLDeclaration = true;
    TLogLevel FLogLevel = logInfo;
    TStringList FReplaceFonts;
    std::string FTabString = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
    // TabMarkup, made again when the tab string or the document family changes.
    mutable std::string FTabMarkup, FTabMarkupOf;
    mutable int FTabMarkupFamily = -1;  // -1 not made, 0 HTML or plain text, 1 XML
    std::unique_ptr<TQxOptionsHead> FOptionsHead;
    std::unique_ptr<TQxOptionsOptimize> FOptionsOptimize;
    std::shared_ptr<IQxPictureAdapter> FPictureAdapter;
    std::shared_ptr<IQxTranslator> FTranslator;
    std::shared_ptr<IQxFormatter> FFormatter;
    bool FAborted = false;
    bool FStopParsing = false;
};

}  // namespace kl
