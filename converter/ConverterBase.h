// The converter component: every published option with its initial value,
// the events, levelled logging, font name replacement and the element and
// run markup shared by the body output (defined in html/RunMarkup.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/StringList.h"
#include "converter/html/TranslatorBase.h"
#include "converter/html/Formatter.h"
#include "converter/ConverterInterfaces.h"
#include "converter/ConverterOptions.h"
#include "converter/ConverterTypes.h"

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
    [[nodiscard]] TObject* Owner() const noexcept { return owner_; }

    // --- published options (getter named after the option, setter Set...) ---
    [[nodiscard]] bool ConvertEmptyParagraphs() const noexcept { return convertEmptyParagraphs_; }
    void SetConvertEmptyParagraphs(bool v) noexcept { convertEmptyParagraphs_ = v; }
    [[nodiscard]] bool ConvertHyperlinks() const noexcept { return convertHyperlinks_; }
    void SetConvertHyperlinks(bool v) noexcept { convertHyperlinks_ = v; }
    [[nodiscard]] bool ConvertIndent() const noexcept { return convertIndent_; }
    void SetConvertIndent(bool v) noexcept { convertIndent_ = v; }
    [[nodiscard]] bool ConvertLanguage() const noexcept override { return convertLanguage_; }
    void SetConvertLanguage(bool v) noexcept { convertLanguage_ = v; }
    [[nodiscard]] bool ConvertPictures() const noexcept { return convertPictures_; }
    void SetConvertPictures(bool v) noexcept { convertPictures_ = v; }
    [[nodiscard]] bool ConvertSpaces() const noexcept { return convertSpaces_; }
    void SetConvertSpaces(bool v) noexcept { convertSpaces_ = v; }
    [[nodiscard]] bool ConvertToPlainText() const noexcept { return convertToPlainText_; }
    void SetConvertToPlainText(bool v) noexcept { convertToPlainText_ = v; }
    [[nodiscard]] bool ConvertUsingPrettyIndents() const noexcept { return convertUsingPrettyIndents_; }
    void SetConvertUsingPrettyIndents(bool v) noexcept { convertUsingPrettyIndents_ = v; }
    [[nodiscard]] bool DebugMode() const noexcept { return false; }
    // Only false is accepted: true throws EKestError.
    void SetDebugMode(bool v);
    [[nodiscard]] const std::string& DefaultLanguage() const noexcept override { return defaultLanguage_; }
    void SetDefaultLanguage(std::string v) { defaultLanguage_ = std::move(v); }
    [[nodiscard]] TDocumentType DocumentType() const noexcept { return documentType_; }
    // A new value replaces the translator; the same value or one outside the
    // eight types changes nothing.
    void SetDocumentType(TDocumentType v);
    // element=class lines for p, ol, ul, li, br.
    [[nodiscard]] TStringList& ElementClasses() noexcept { return elementClasses_; }
    [[nodiscard]] const TStringList& ElementClasses() const noexcept { return elementClasses_; }
    // element=css-text lines.
    [[nodiscard]] TStringList& ElementStyles() noexcept { return elementStyles_; }
    [[nodiscard]] const TStringList& ElementStyles() const noexcept { return elementStyles_; }
    [[nodiscard]] TFontConversionOptions FontConversionOptions() const noexcept override {
        return fontConversionOptions_;
    }
    void SetFontConversionOptions(TFontConversionOptions v) noexcept { fontConversionOptions_ = v; }
    [[nodiscard]] TFontSizeScale FontSizeScale() const noexcept { return fontSizeScale_; }
    void SetFontSizeScale(TFontSizeScale v) noexcept { fontSizeScale_ = v; }
    // link-text=URL lines for hoUseHyperlinkList. Lookups go through an
    // index that the non-const accessor and the setter mark stale: edit the
    // list through a fresh HyperlinkList() call, not through a reference
    // kept from before a conversion.
    [[nodiscard]] TStringList& HyperlinkList() noexcept {
        hyperlinkIndexStale_ = true;
        return hyperlinkList_;
    }
    [[nodiscard]] const TStringList& HyperlinkList() const noexcept { return hyperlinkList_; }
    void SetHyperlinkList(const TStringList& v) {
        hyperlinkList_.Assign(v);
        hyperlinkIndexStale_ = true;
    }
    // URL of the first line named `linkText` (ASCII case ignored; when no
    // name matches as written, character references count as the
    // characters they stand for), empty if none.
    [[nodiscard]] std::string HyperlinkTarget(std::string_view linkText);
    [[nodiscard]] THyperlinkOptions HyperlinkOptions() const noexcept { return hyperlinkOptions_; }
    void SetHyperlinkOptions(THyperlinkOptions v) noexcept { hyperlinkOptions_ = v; }
    [[nodiscard]] bool IncludeDocType() const noexcept { return includeDocType_; }
    void SetIncludeDocType(bool v) noexcept { includeDocType_ = v; }
    [[nodiscard]] bool IncludeXMLDeclaration() const noexcept { return includeXMLDeclaration_; }
    void SetIncludeXMLDeclaration(bool v) noexcept { includeXMLDeclaration_ = v; }
    [[nodiscard]] TLogLevel LogLevel() const noexcept { return logLevel_; }
    void SetLogLevel(TLogLevel v) noexcept { logLevel_ = v; }
    // name=replacement lines, applied by ReplaceFontName.
    [[nodiscard]] TStringList& ReplaceFonts() noexcept { return replaceFonts_; }
    [[nodiscard]] const TStringList& ReplaceFonts() const noexcept { return replaceFonts_; }
    void SetReplaceFonts(const TStringList& v) { replaceFonts_.Assign(v); }
    // Markup written for an RTF tab.
    [[nodiscard]] const std::string& TabString() const noexcept override { return tabString_; }
    void SetTabString(std::string v) { tabString_ = std::move(v); }
    [[nodiscard]] std::string Version() const { return "4.5"; }
    void SetVersion(std::string_view) noexcept {}
    [[nodiscard]] TQxOptionsHead& OptionsHead() noexcept { return *optionsHead_; }
    [[nodiscard]] const TQxOptionsHead& OptionsHead() const noexcept { return *optionsHead_; }
    // Takes ownership; the previous object is freed. nullptr is ignored.
    void SetOptionsHead(std::unique_ptr<TQxOptionsHead> v);
    [[nodiscard]] const TQxOptionsOptimize& OptionsOptimize() const noexcept override {
        return *optionsOptimize_;
    }
    [[nodiscard]] TQxOptionsOptimize& OptionsOptimize() noexcept { return *optionsOptimize_; }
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
    void SetPictureAdapter(std::shared_ptr<IQxPictureAdapter> adapter) { pictureAdapter_ = std::move(adapter); }

    // --- shared routines ---
    // Passes the line to OnLog when assigned and level >= LogLevel.
    void LogMessage(TLogLevel level, std::string_view text);
    // OnReplaceFont when assigned, else the ReplaceFonts table (prefix
    // match, case-sensitive, every line in order, last match wins).
    void ReplaceFontName(std::string& name);

    // Run state shared with the reader.
    [[nodiscard]] bool Aborted() const noexcept { return aborted_; }
    // Setting it also sets the stop flag.
    void SetAborted(bool v) noexcept {
        aborted_ = v;
        if (v) stopParsing_ = true;
    }
    [[nodiscard]] bool StopParsing() const noexcept { return stopParsing_; }
    void SetStopParsing(bool v) noexcept { stopParsing_ = v; }

    [[nodiscard]] IQxTranslator& Translator() const noexcept { return *translator_; }
    [[nodiscard]] IQxFormatter& Formatter() const noexcept { return *formatter_; }

    // --- element markup, built from ElementClasses/ElementStyles at call time ---
    // " class=\"..\"" (escaped), empty when the element has no class.
    [[nodiscard]] std::string ClassAttribute(std::string_view element) const;
    // " style=\"..\"" (escaped), empty when the element has no style.
    [[nodiscard]] std::string ElementStyleAttribute(std::string_view element) const;
    [[nodiscard]] std::string EmptyParagraphMarkup() const;
    [[nodiscard]] std::string LineBreakMarkup() const;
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

    TObject* owner_;
    bool convertEmptyParagraphs_ = false;
    bool convertHyperlinks_ = false;
    bool convertIndent_ = false;
    bool convertLanguage_ = false;
    bool convertPictures_ = false;
    bool convertSpaces_ = false;
    bool convertToPlainText_ = false;
    bool convertUsingPrettyIndents_ = true;
    std::string defaultLanguage_;
    TDocumentType documentType_ = dtXHTML_10_Strict;
    TStringList elementClasses_;
    TStringList elementStyles_;
    TFontConversionOptions fontConversionOptions_ = TFontConversionOptions::FromBits(31);
    TFontSizeScale fontSizeScale_ = fsPoint;
    TStringList hyperlinkList_;
    std::unordered_map<std::string, std::size_t> hyperlinkIndex_;  // upper-cased name -> first line
    std::unordered_map<std::string, std::size_t> hyperlinkLooseIndex_;  // same, references resolved
    std::size_t hyperlinkIndexCount_ = 0;
    bool hyperlinkIndexStale_ = true;
    THyperlinkOptions hyperlinkOptions_;
    bool includeDocType_ = true;
    bool includeXMLDeclaration_ = true;
    TLogLevel logLevel_ = logInfo;
    TStringList replaceFonts_;
    std::string tabString_ = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
    std::unique_ptr<TQxOptionsHead> optionsHead_;
    std::unique_ptr<TQxOptionsOptimize> optionsOptimize_;
    std::shared_ptr<IQxPictureAdapter> pictureAdapter_;
    std::shared_ptr<IQxTranslator> translator_;
    std::shared_ptr<IQxFormatter> formatter_;
    bool aborted_ = false;
    bool stopParsing_ = false;
};

}  // namespace kl
