/*
 * Saves one unsaved row edit as a line-based text file, reads such files back and turns each one
 * into an SQL statement. A file has the header line, then table, key and state lines, then one
 * field line per value with the name, the numeric field kind and an encoded value.
 * RecoveryStatement builds SQL from names that the reader has already limited to plain
 * identifiers.
 */
#include "editor/data/RecoveryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/KestError.h"

namespace kl {
namespace {

// The first line of every file; a file with any other first line is skipped when reading.
constexpr const char* kHeader = "KestLoomz recovery 1";

// Values as hex of their bytes: any text survives byte for byte.
std::string Hex(const std::string& bytes) {
    // Two lower-case digits per byte: "Ab" is written as 4162.
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The inverse of Hex. It rejects odd lengths and any character other than 0-9 and lower-case a-f,
// and `out` may then hold a partial result.
bool Unhex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto nibble = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Table and field names come from the database; a file must not smuggle in SQL.
bool PlainName(const std::string& name) {
    // At most 63 letters, digits or underscores, because these names are pasted into SQL text
    // unquoted.
    if (name.empty() || name.size() > 63) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A type letter, then the value: i42 for an integer, d plus %.17g (which reads back as the same
// double), s plus the hex bytes, and n for null.
std::string Encode(const TFieldValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) return "i" + std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        return std::string("d") + buffer;
    }
    if (const auto* s = std::get_if<std::string>(&value)) return "s" + Hex(*s);
    return "n";
}

bool Decode(const std::string& text, TFieldValue& value) {
    if (text == "n") {
        value = {};
        return true;
    }
    if (text.size() < 1) return false;
    const std::string rest = text.substr(1);
    // stol and stod throw on text without a number, such as "i" alone, and that counts as a bad
    // value.
    try {
        switch (text[0]) {
            case 'i':
                value = static_cast<int32_t>(std::stol(rest));
                return true;
            case 'd':
                value = std::stod(rest);
                return true;
            case 's': {
                std::string bytes;
                if (!Unhex(rest, bytes)) return false;
                value = std::move(bytes);
                return true;
            }
            default:
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::filesystem::path WriteRecoveryFile(const std::filesystem::path& folder, const TRecoveredEdit& edit) {
    // Built in memory first, so one write call puts out the whole file.
    std::ostringstream out;
    out << kHeader << '\n'
        << "table " << edit.Table << '\n'
        << "key " << edit.KeyField << ' ' << edit.Key << '\n'
        << "state " << (edit.Inserted ? "insert" : "edit") << '\n';
    for (const auto& [field, value] : edit.Values)
        out << "field " << field.FieldName << ' ' << static_cast<int>(field.Kind) << ' ' << Encode(value) << '\n';
    const std::string text = out.str();
    const std::filesystem::path file = folder / (edit.Table + "-" + std::to_string(edit.Key) + ".recovery");
    // Owner read and write only; O_TRUNC replaces an earlier file with the same table and key.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) throw EKestError("Cannot write " + file.string());
    ::fchmod(fd, S_IRUSR | S_IWUSR);  // also when the file was there before
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // fsync runs before success is reported, so the edit is on disk even if the process ends right
    // after.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced) throw EKestError("Cannot write " + file.string());
    return file;
}

std::vector<TRecoveredEdit> ReadRecoveryFiles(const std::filesystem::path& folder) {
    std::vector<TRecoveredEdit> edits;
    std::error_code ec;
    // Uses the error_code overload, so a missing or unreadable folder yields no files instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".recovery" || !entry.is_regular_file(ec)) continue;
        std::ifstream in(entry.path());
        std::string line;
        if (!std::getline(in, line) || line != kHeader) continue;
        TRecoveredEdit edit;
        edit.File = entry.path();
        bool ok = true, haveTable = false, haveKey = false;
        // Reading stops at the first bad line. An unknown keyword counts as bad; an empty line is
        // ignored.
        while (ok && std::getline(in, line)) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "table") {
                ok = static_cast<bool>(words >> edit.Table) && PlainName(edit.Table);
                haveTable = true;
            } else if (word == "key") {
                ok = static_cast<bool>(words >> edit.KeyField >> edit.Key) && PlainName(edit.KeyField);
                haveKey = true;
            } else if (word == "state") {
                words >> word;
                // Anything but "insert", or no state line at all, means an edit of an existing
                // row.
                edit.Inserted = word == "insert";
            } else if (word == "field") {
                TField field;
                int kind = 0;
                std::string value;
                ok = static_cast<bool>(words >> field.FieldName >> kind >> value) && PlainName(field.FieldName);
                field.Kind = static_cast<TFbFieldKind>(kind);
                TFieldValue decoded;
                ok = ok && Decode(value, decoded);
                if (ok) edit.Values.emplace_back(std::move(field), std::move(decoded));
            } else if (!word.empty()) {
                ok = false;
            }
        }
        // A file missing its table or key line, or with no field at all, is left out.
        if (ok && haveTable && haveKey && !edit.Values.empty()) edits.push_back(std::move(edit));
    }
    return edits;
}

TRowStatement RecoveryStatement(const TRecoveredEdit& edit) {
    TRowStatement statement;
    std::string names, params, sets;
    for (std::size_t i = 0; i < edit.Values.size(); ++i) {
        const std::string name = edit.Values[i].first.FieldName;
        const std::string param = "V" + std::to_string(i);
        names += (names.empty() ? "" : ", ") + name;
        params += (params.empty() ? ":" : ", :") + param;
        // Example: table PAGE, key PAGE_ID 7 and values PAGE_ID and PAGE_TITLE give "UPDATE PAGE
        // SET PAGE_TITLE = :V1 WHERE PAGE_ID = :K". Names keep their position number, so V0 never
        // appears.
        if (!edit.Inserted && name == edit.KeyField) continue;  // found by it, not set
        sets += (sets.empty() ? "" : ", ") + name + " = :" + param;
        statement.Params.push_back({param, edit.Values[i].first.Kind, edit.Values[i].second});
    }
    // An edit that carries only its key has nothing to set and yields an empty statement.
    if (!edit.Inserted && sets.empty()) return {};
    if (edit.Inserted) {
        statement.Sql = "INSERT INTO " + edit.Table + " (" + names + ") VALUES (" + params + ")";
    } else {
        statement.Sql = "UPDATE " + edit.Table + " SET " + sets + " WHERE " + edit.KeyField + " = :K";
        statement.Params.push_back({"K", TFbFieldKind::fkInteger, edit.Key});
        statement.OneRow = true;
    }
    return statement;
}

}  // namespace kl
