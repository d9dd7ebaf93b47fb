// Edits that could not be written when the editor had to end (a signal, a
// database that refused them) are kept in files next to the database, one
// per row, readable by the owner only, named after the table and the key:
// "<TABLE>-<key>.recovery". At the next start the user is told and may
// write them to the database.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "editor/data/RowCache.h"

namespace kl {

struct TRecoveredEdit {
    std::filesystem::path File;
    std::string Table;
    std::string KeyField;
    int32_t Key = 0;
    bool Inserted = false;  // a new row (else: changes to an existing one)
    std::vector<std::pair<TField, TFieldValue>> Values;
};

// Writes `edit` to `<folder>/<Table>-<Key>.recovery` (mode 0600) and
// returns the file. Throws EKestError when it cannot be written.
std::filesystem::path WriteRecoveryFile(const std::filesystem::path& folder, const TRecoveredEdit& edit);

// The recovery files in `folder`, read; unreadable files are left out.
[[nodiscard]] std::vector<TRecoveredEdit> ReadRecoveryFiles(const std::filesystem::path& folder);

// The statement that writes `edit`: an INSERT for a new row, else an
// UPDATE of its values by key.
[[nodiscard]] TRowStatement RecoveryStatement(const TRecoveredEdit& edit);

}  // namespace kl
