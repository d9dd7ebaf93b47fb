// A new project database for a benchmark to fill.
#pragma once

#include <string>
#include <string_view>

#include "db/firebird/FbDatabase.h"

namespace kl::bench {

// Creates `file` from the schema and holds it open with one read-write
// transaction; the benchmark writes its rows through Db and Tr and commits.
// Throws EKestError when the file cannot be created or opened.
struct TNewDatabase {
    explicit TNewDatabase(const std::string& file);

    // Runs one statement without parameters in Tr.
    void Execute(std::string_view sql);

    TFbDatabase Db;
    TFbTransaction Tr;
};

}  // namespace kl::bench
