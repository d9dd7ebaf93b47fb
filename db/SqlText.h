// Lexical help for SQL text, shared by the statement parameter parser and
// the script splitter so both agree on what is a literal or a comment.
#pragma once

#include <cstddef>
#include <string_view>

namespace kl {

// When `sql[at]` starts a string literal ('...'), a quoted identifier
// ("...") or a comment (-- up to, not including, the line break; /* ... */),
// the index just past it (the end of `sql` when it is not closed); otherwise
// `at` itself. A doubled quote simply ends one literal and starts the next.
[[nodiscard]] std::size_t SkipSqlQuotedOrComment(std::string_view sql, std::size_t at) noexcept;

// True for the characters of a plain identifier, as parameter and generator
// names are written: letters, digits, "_" and "$".
[[nodiscard]] bool IsIdentChar(char c) noexcept;

}  // namespace kl
