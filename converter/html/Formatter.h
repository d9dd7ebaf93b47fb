// An indenting line formatter for the document head.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// Implementations keep the level, indent unit and line break between calls, so a caller that
// raises the level with FormatLineIn must lower it with FormatLineOut (or SetLevel) for later
// lines to return to the outer indent.
class IQxFormatter {
public:
    virtual ~IQxFormatter() = default;
    virtual void SetLevel(int n) = 0;
    virtual void SetIndentUnit(std::string s) = 0;
    virtual void SetLineBreak(std::string s) = 0;
    [[nodiscard]] virtual int GetLevel() const = 0;
    [[nodiscard]] virtual const std::string& GetLineBreak() const = 0;
    [[nodiscard]] virtual const std::string& GetIndentUnit() const = 0;
    // Current indentation + text + line break.
    [[nodiscard]] virtual std::string FormatLine(std::string_view text) const = 0;
    // Level + 1, then FormatLine.
    [[nodiscard]] virtual std::string FormatLineIn(std::string_view text) = 0;
    // Level - 1, then FormatLine.
    [[nodiscard]] virtual std::string FormatLineOut(std::string_view text) = 0;
    // Appends the indent unit n times to s.
    virtual void Indentation(int n, std::string& s) const = 0;
    [[nodiscard]] virtual std::string CurrentIndentation() const = 0;
};

class TQxFormatter final : public IQxFormatter {
public:
    void SetLevel(int n) override { FLevel = n; }
    void SetIndentUnit(std::string s) override { FIndentUnit = std::move(s); }
    void SetLineBreak(std::string s) override { FLineBreak = std::move(s); }
    [[nodiscard]] int GetLevel() const override { return FLevel; }
    [[nodiscard]] const std::string& GetLineBreak() const override { return FLineBreak; }
    [[nodiscard]] const std::string& GetIndentUnit() const override { return FIndentUnit; }
    [[nodiscard]] std::string FormatLine(std::string_view text) const override;
    [[nodiscard]] std::string FormatLineIn(std::string_view text) override;
    [[nodiscard]] std::string FormatLineOut(std::string_view text) override;
    void Indentation(int n, std::string& s) const override;
    [[nodiscard]] std::string CurrentIndentation() const override;

private:
    // No lower bound is kept: more FormatLineOut than FormatLineIn calls make it negative.
    int FLevel = 0;
    // With this unit, level 2 puts four spaces before the text.
    std::string FIndentUnit = "  ";
    // HeadText sets this empty and adds CR LF itself when it joins the lines.
    std::string FLineBreak = "\r\n";
};

}  // namespace kl
