#include "converter/document/DocumentBuilder.h"

#include "common/Cp1252.h"
#include "converter/document/Document.h"
#include "converter/ConverterOptions.h"

namespace kl {

TQxWriter::TQxWriter(const IQxWriterOptions& options)
    : options_(options),
      document_(std::make_shared<TSimpleDomDocument>()),
      converter_(std::make_unique<TUnicodeConverter>()) {
    converter_->SetCharset(documentCharset_);
}

template <class T>
void TQxWriter::SetParField(T TParagraphProperties::*field, T value) {
    if (par_.*field == value) return;
    par_.*field = value;
    UpdateParagraph();
}

template <class T>
void TQxWriter::SetCharField(T TCharacterProperties::*field, const T& value, bool allowed) {
    if (!allowed || chr_.*field == value) return;
    chr_.*field = value;
    StartRun();
}

void TQxWriter::SetCharacterProperties(const TCharacterProperties& props) {
    // Every group end comes here: one run start for all the changes, not one each.
    batching_ = true;
    runPending_ = false;
    SetCharDirection(props.Direction);
    SetBackgroundColor(props.BackgroundColor);
    SetHighlightColor(props.HighlightColor);
    SetFontColor(props.Color);
    SetFontSize(props.FontSize);
    SetFontStyle(props.Style);
    SetFontName(props.FontName);
    SetCharset(props.Charset);
    SetLanguage(props.Language);
    SetHyperlink(props.Hyperlink);
    if (props.VerticalAlign == 1) {
        SetSubscript(true);
    } else if (props.VerticalAlign == 2) {
        SetSuperscript(true);
    } else {
        SetSubscript(false);
        SetSuperscript(false);
    }
    batching_ = false;
    if (runPending_) StartRun();
}

void TQxWriter::SetParagraphProperties(const TParagraphProperties& props) {
    par_.Alignment = props.Alignment;
    par_.Direction = props.Direction;
    par_.InList = props.InList;
    par_.LeftIndent = props.LeftIndent;
    par_.RightIndent = props.RightIndent;
    par_.FirstIndent = props.FirstIndent;
}

void TQxWriter::ResetCharacterFormat() {
    const TQxOptionsOptimize& optimize = options_.OptionsOptimize();
    SetBackgroundColor({});
    SetHighlightColor({});
    SetCharset(documentCharset_);
    SetFontColor(optimize.DefaultFontColor());
    SetFontName(optimize.DefaultFontName());
    SetFontSize(optimize.DefaultFontSize());
    SetFontStyle(0);
    SetSubscript(false);
    SetSuperscript(false);
    hidden_ = false;
}

void TQxWriter::StartRun() {
    if (batching_) {
        runPending_ = true;
        return;
    }
    ISimpleDomParagraph* paragraph = document_->LastParagraph();
    if (paragraph == nullptr) paragraph = document_->AddParagraph();
    paragraph->StartRun();
    paragraph->LastRun()->ShareCharacterProperties(Snapshot());
}

std::shared_ptr<const TCharacterProperties> TQxWriter::Snapshot() {
    for (const auto& record : recent_)
        if (record && *record == chr_) return record;
    auto record = std::make_shared<const TCharacterProperties>(chr_);
    recent_[recentNext_] = record;
    recentNext_ = (recentNext_ + 1) % std::size(recent_);
    return record;
}

void TQxWriter::UpdateParagraph() {
    if (ISimpleDomParagraph* paragraph = document_->LastParagraph())
        paragraph->SetParagraphProperties(par_);
}

void TQxWriter::SetAlignment(std::uint8_t alignment) {
    SetParField(&TParagraphProperties::Alignment, alignment);
}

void TQxWriter::SetParagraphDirection(std::uint8_t direction) {
    SetParField(&TParagraphProperties::Direction, direction);
}

void TQxWriter::SetInList(bool inList) {
    SetParField(&TParagraphProperties::InList, static_cast<std::uint8_t>(inList ? 1 : 0));
}

void TQxWriter::SetListType(std::uint8_t listType) {
    SetParField(&TParagraphProperties::ListType, listType);
}

void TQxWriter::SetLeftIndent(std::int32_t twips) {
    SetParField(&TParagraphProperties::LeftIndent, twips);
}

void TQxWriter::SetRightIndent(std::int32_t twips) {
    SetParField(&TParagraphProperties::RightIndent, twips);
}

void TQxWriter::SetFirstIndent(std::int32_t twips) {
    SetParField(&TParagraphProperties::FirstIndent, twips);
}

void TQxWriter::SetFontColor(const std::string& color) {
    SetCharField(&TCharacterProperties::Color, color,
                 options_.FontConversionOptions().Contains(opFontColor));
}

void TQxWriter::SetBackgroundColor(const std::string& color) {
    SetCharField(&TCharacterProperties::BackgroundColor, color,
                 options_.FontConversionOptions().Contains(opFontBGColor));
}

void TQxWriter::SetHighlightColor(const std::string& color) {
    SetCharField(&TCharacterProperties::HighlightColor, color,
                 options_.FontConversionOptions().Contains(opFontHLColor));
}

void TQxWriter::SetFontName(const std::string& name) {
    SetCharField(&TCharacterProperties::FontName, name,
                 options_.FontConversionOptions().Contains(opFontName));
}

void TQxWriter::SetCharset(int charset) {
    if (chr_.Charset == charset) return;
    chr_.Charset = charset;
    converter_->SetCharset(charset);
}

void TQxWriter::SetFontStyle(std::uint8_t style) {
    SetCharField(&TCharacterProperties::Style, style,
                 options_.FontConversionOptions().Contains(opFontStyle));
}

void TQxWriter::SetFontSize(std::int32_t size) {
    SetCharField(&TCharacterProperties::FontSize, size,
                 options_.FontConversionOptions().Contains(opFontSize));
}

void TQxWriter::SetCharDirection(std::uint8_t direction) {
    SetCharField(&TCharacterProperties::Direction, direction);
}

void TQxWriter::SetSubscript(bool on) {
    if (IsSubscript() == on) return;
    chr_.VerticalAlign = on ? 1 : 0;
    StartRun();
}

void TQxWriter::SetSuperscript(bool on) {
    if (IsSuperscript() == on) return;
    chr_.VerticalAlign = on ? 2 : 0;
    StartRun();
}

void TQxWriter::SetLanguage(const std::string& code) {
    if (!options_.ConvertLanguage() || chr_.Language == code) return;
    chr_.Language = code == options_.DefaultLanguage() ? std::string() : code;
    StartRun();
}

void TQxWriter::SetHyperlink(const std::u16string& target) {
    SetCharField(&TCharacterProperties::Hyperlink, target);
}

void TQxWriter::WriteChar(std::uint8_t byte) {
    if (hidden_ || byte == 0 || byte == 12) return;
    if (byte == 9) {
        StartRun();
        document_->LastParagraph()->LastRun()->CharacterProperties().FontName.clear();
        document_->AppendEncoded(Cp1252ToUtf16(options_.TabString()));
        StartRun();
        return;
    }
    if (byte == 10) {
        document_->AddParagraph()->SetParagraphProperties(par_);
        StartRun();
        return;
    }
    const std::u16string text = converter_->ConvertByte(byte);
    if (!text.empty()) document_->AppendText(text);
}

void TQxWriter::WriteAscii(std::string_view bytes) {
    if (hidden_ || bytes.empty()) return;
    // A waiting lead byte makes the first byte a trail byte.
    if (converter_->IsWaitingForTrailByte()) {
        WriteChar(static_cast<std::uint8_t>(bytes.front()));
        bytes.remove_prefix(1);
    }
    wide_.assign(bytes.begin(), bytes.end());
    document_->AppendText(wide_);
}

void TQxWriter::WriteText(std::u16string_view text) {
    if (!hidden_) document_->AppendText(text);
}

void TQxWriter::ResetParagraphFormat() {
    SetAlignment(0);
    SetInList(false);
    SetListType(0);
    SetLeftIndent(0);
    SetRightIndent(0);
    SetFirstIndent(0);
    numbering_ = false;
}

}  // namespace kl
