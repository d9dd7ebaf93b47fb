// A list of text lines with name=value access, for the option lists that
// hold "name=value" lines (hyperlink list, font replacements, meta tags...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kl {

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}

    [[nodiscard]] std::size_t Count() const noexcept { return lines_.size(); }
    [[nodiscard]] bool Empty() const noexcept { return lines_.empty(); }
    [[nodiscard]] const std::string& operator[](std::size_t i) const { return lines_[i]; }
    [[nodiscard]] const std::vector<std::string>& Lines() const noexcept { return lines_; }

    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() noexcept { lines_.clear(); }
    void Assign(const TStringList& other) { lines_ = other.lines_; }

    // Replaces the content with the lines of `text`, split at CR LF, LF or CR;
    // a final line break does not make an empty last line.
    void SetText(std::string_view text);
    // All lines, each followed by CR LF.
    [[nodiscard]] std::string Text() const;

    // Part left of the first "=" (the whole line when there is none).
    [[nodiscard]] std::string Name(std::size_t i) const;
    // Part right of the first "=" (empty when there is none).
    [[nodiscard]] std::string ValueFromIndex(std::size_t i) const;
    // Index of the first line whose name equals `name`, ASCII case ignored; -1 if none.
    [[nodiscard]] long IndexOfName(std::string_view name) const;
    // Value of the first line named `name` (case ignored), empty if none.
    [[nodiscard]] std::string Value(std::string_view name) const;

    auto begin() const noexcept { return lines_.begin(); }
    auto end() const noexcept { return lines_.end(); }

private:
    std::vector<std::string> lines_;
};

// ASCII-only case folding and comparison, as the system's name lookups use.
[[nodiscard]] std::string AsciiUpper(std::string_view text);
[[nodiscard]] std::string AsciiLower(std::string_view text);
[[nodiscard]] bool SameTextAscii(std::string_view a, std::string_view b) noexcept;
// Trims bytes <= 0x20 at both ends, as Delphi's Trim does.
[[nodiscard]] std::string_view Trim(std::string_view text) noexcept;

}  // namespace kl
