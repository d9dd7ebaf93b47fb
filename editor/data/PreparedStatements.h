// The statements of the relation views and the assignment dialogs, checked
// each time the project list opens, so a database that lacks a table or
// column they need is found at once.
#pragma once

#include <array>
#include <string_view>

namespace kl {

// 1-5 feed the relation views and item links, 6-9 the template assignment
// dialog. Parameters by name (:collection_id and the like).
extern const std::array<std::string_view, 9> PreparedStatements;

}  // namespace kl
