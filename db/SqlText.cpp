#include "db/SqlText.h"

namespace kl {

std::size_t SkipSqlQuotedOrComment(std::string_view sql, std::size_t at) noexcept {
    if (at >= sql.size()) return at;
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

}  // namespace kl
