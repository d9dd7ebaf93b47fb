// The document builder: turns the reader's property changes and characters
// into paragraphs and runs.
#pragma once

#include <memory>
#include <string>

#include "converter/ConverterInterfaces.h"
#include "converter/rtf/Charsets.h"

namespace kl {

// One per conversion run. `options` (the converter) must outlive the builder.
// Every operation works on the last paragraph and its last run only.
class TQxWriter : public IQxWriter {
public:
    explicit TQxWriter(const IQxWriterOptions& options);

    TCharacterProperties GetCharacterProperties() const override { return chr_; }
    void SetCharacterProperties(const TCharacterProperties& props) override;
    TParagraphProperties GetParagraphProperties() const override { return par_; }
    void SetParagraphProperties(const TParagraphProperties& props) override;
    void ResetCharacterFormat() override;
    void StartRun() override;
    void SetAlignment(std::uint8_t alignment) override;
    int GetDocumentCharset() const override { return documentCharset_; }
    void SetDocumentCharset(int charset) override { documentCharset_ = charset; }
    bool GetNumbering() const override { return numbering_; }
    void SetNumbering(bool numbering) override { numbering_ = numbering; }
    void SetListType(std::uint8_t listType) override;
    std::uint8_t GetListType() const override { return par_.ListType; }
    void SetInList(bool inList) override;
    bool GetInList() const override { return par_.InList != 0; }
    void SetDefaultFontName(const std::string& name) override { defaultFontName_ = name; }
    const std::string& GetDefaultFontName() const override { return defaultFontName_; }
    void SetFontColor(const std::string& color) override;
    void SetBackgroundColor(const std::string& color) override;
    void SetHighlightColor(const std::string& color) override;
    void SetCharset(int charset) override;
    void SetFontStyle(std::uint8_t style) override;
    std::uint8_t GetFontStyle() const override { return chr_.Style; }
    void SetFontSize(std::int32_t size) override;
    bool GetHidden() const override { return hidden_; }
    void SetHidden(bool hidden) override { hidden_ = hidden; }
    void SetSuperscript(bool on) override;
    bool IsSubscript() const override { return chr_.VerticalAlign == 1; }
    void SetSubscript(bool on) override;
    bool IsSuperscript() const override { return chr_.VerticalAlign == 2; }
    void SetLanguage(const std::string& code) override;
    void SetLeftIndent(std::int32_t twips) override;
    void SetRightIndent(std::int32_t twips) override;
    void SetFirstIndent(std::int32_t twips) override;
    std::shared_ptr<ISimpleDomDocument> GetDocument() const override { return document_; }
    void SetFontName(const std::string& name) override;
    void SetCharDirection(std::uint8_t direction) override;
    void SetParagraphDirection(std::uint8_t direction) override;
    void WriteChar(std::uint8_t byte) override;
    void ResetParagraphFormat() override;
    void WriteAscii(std::string_view bytes) override;
    void WriteText(std::u16string_view text) override;
    void SetHyperlink(const std::u16string& target) override;
    void SetDefaultCodePage(int codePage) override { converter_->SetDefaultCodePage(codePage); }

private:
    // Stores a changed paragraph property and copies the record into the last paragraph.
    template <class T>
    void SetParField(T TParagraphProperties::*field, T value);
    // Stores a changed character property (when its option allows) and starts a run.
    template <class T>
    void SetCharField(T TCharacterProperties::*field, const T& value, bool allowed = true);
    // Copies the current paragraph record into the last paragraph.
    void UpdateParagraph();
    // The current character properties as a record runs can share.
    [[nodiscard]] std::shared_ptr<const TCharacterProperties> Snapshot();

    const IQxWriterOptions& options_;
    TCharacterProperties chr_;
    TParagraphProperties par_;
    std::string defaultFontName_;
    int documentCharset_ = 0;
    std::shared_ptr<ISimpleDomDocument> document_;
    bool numbering_ = false;
    bool hidden_ = false;
    std::unique_ptr<IUnicodeConverter> converter_;
    // Recently used records, so alternating formats share theirs too.
    std::shared_ptr<const TCharacterProperties> recent_[4];
    std::u16string wide_;  // scratch buffer of WriteAscii
    bool batching_ = false;    // inside SetCharacterProperties
    bool runPending_ = false;  // a run start was asked for while batching
    std::size_t recentNext_ = 0;
};

}  // namespace kl
