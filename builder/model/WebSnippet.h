// Web snippets: named HTML fragments, placed with "%" + name + "%", nested
// up to four levels; also the two build time stamps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/DateTime.h"

namespace kl {

struct TWebSnippet {
    std::string Name;
    std::string Text;
};

// The largest page or feed text the build makes; anything larger comes from a
// runaway expansion, not from content.
constexpr std::size_t kMaxOutputBytes = std::size_t(64) << 20;

// Owns the snippets, in load order.
class TWebSnippetCollection {
public:
    TWebSnippet& Add(std::unique_ptr<TWebSnippet> snippet);

    // Up to four passes over the snippets in order: a snippet whose
    // placeholder occurs with exact case is replaced everywhere (case
    // ignored); stops after a pass without change. Then "%TIMESTAMP%" becomes
    // `local` as "yyyy-mm-dd hh:nn" and "%TIMESTAMP_UTC%" becomes `utc` as
    // "yyyy-mm-ddThh-nn-ss".
    // Throws EKestError naming the snippet when a snippet that occurs uses
    // itself (directly or through others), or when a replacement would make
    // the text larger than kMaxOutputBytes.
    [[nodiscard]] std::string Replace(std::string text, TDateTime local, TDateTime utc) const;
    // Replace with the current time.
    [[nodiscard]] std::string Replace(std::string text) const;

    [[nodiscard]] std::size_t Count() const noexcept { return FItems.size(); }
    [[nodiscard]] const TWebSnippet& operator[](std::size_t i) const { return *FItems[i]; }
    void Clear() noexcept {
        FItems.clear();
        FLoops.clear();
    }

private:
    // For each snippet: the snippet through which it comes back to itself
    // ("" when it does not). Worked out on first use.
    const std::vector<std::string>& Loops() const;

    std::vector<std::unique_ptr<TWebSnippet>> FItems;
    mutable std::vector<std::string> FLoops;
};

}  // namespace kl
