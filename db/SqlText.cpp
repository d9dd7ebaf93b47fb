/*
 * Scanning helpers for SQL text, kept in one place so the different parsers agree on where
 * literals and comments begin and end.
 */
#include "db/SqlText.h"

#include <cctype>

namespace kl {

std::size_t SkipSqlQuotedOrComment(std::string_view sql, std::size_t at) noexcept {
    if (at >= sql.size()) return at;
    // An unclosed form runs to the end of sql: "'abc" at 0 returns 4.
    const auto endOr = [&](std::size_t found, std::size_t extra) {
        return found == std::string_view::npos ? sql.size() : found + extra;
    };
    const char c = sql[at];
    if (c == '\'' || c == '"') return endOr(sql.find(c, at + 1), 1);
    const std::string_view two = sql.substr(at, 2);
    if (two == "--") return endOr(sql.find('\n', at), 0);
    if (two == "/*") return endOr(sql.find("*/", at + 2), 2);
    return at;
}

bool IsIdentChar(char c) noexcept {
    const auto u = static_cast<unsigned char>(c);
    // '$' counts as part of an identifier, so "RDB$X" scans as one name.
    return std::isalnum(u) != 0 || c == '_' || c == '$';
}

}  // namespace kl
