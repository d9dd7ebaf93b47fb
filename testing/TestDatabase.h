// Helpers for tests that need a real project database: a private temporary
// folder per test and a fresh database made from the schema inside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "db/firebird/FbDatabase.h"

namespace kl::test {

// A new empty folder under the system temp folder, removed with the object.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Creates `<dir>/<name>` from the schema plus `seed` (SQL statements) and
// returns its path.
std::filesystem::path MakeDatabase(const TTempDir& dir, std::string_view seed = {},
                                   std::string_view name = "test.gdb");

// Connection settings for a test database file.
TFbConnectParams ParamsFor(const std::filesystem::path& file, std::string charSet = "NONE");

// Number of rows `sql` returns as its first column (a count query).
int32_t Count(TFbDatabase& db, TFbTransaction& tr, std::string_view sql);

// Success when `action` throws EKestError whose message holds every one of
// `parts`; otherwise a failure showing the message (or that none came).
::testing::AssertionResult ThrowsErrorWith(const std::function<void()>& action,
                                           std::initializer_list<std::string_view> parts);

}  // namespace kl::test
