/*
 * Splits SQL scripts into statements, runs them on a Firebird database, and creates new databases
 * from a script. SplitSqlScript steps over literals and comments with SkipSqlQuotedOrComment, so
 * terminators inside them do not split, and handles SET TERM itself. ExecuteScript classifies each
 * statement by its leading words and runs each schema statement in its own committed transaction
 * between batches of data statements. Both CreateDatabase overloads create the database, run the
 * script, undo the creation when the script fails, and connect once more with ForcedWrites set to
 * 1.
 */
#include "db/DbScript.h"

#include <cctype>
#include <system_error>

#include "common/KestError.h"
#include "common/StringList.h"
#include "db/SqlText.h"

namespace kl {

namespace {

// Upper-cased words of a statement, comments skipped (enough to classify it).
std::vector<std::string> LeadingWords(std::string_view sql, size_t count) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < sql.size() && words.size() < count) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            const size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            std::string word;
            // A word is a letter followed by letters, digits or '_', upper-cased: "set term" gives
            // SET and TERM.
            while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) != 0 || sql[i] == '_')) {
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
                ++i;
            }
            words.push_back(std::move(word));
        } else {
            // Any other character, such as a digit, quote or '(', ends the scan, so "(SELECT"
            // gives no words.
            break;
        }
    }
    return words;
}

bool IsSchemaStatement(const std::vector<std::string>& words) {
    if (words.empty()) return false;
    const std::string& w = words[0];
    if (w == "CREATE" || w == "ALTER" || w == "DROP" || w == "RECREATE" || w == "COMMENT" || w == "GRANT" ||
        w == "REVOKE" || w == "DECLARE") {
        return true;
    }
    // SET is a schema statement only with GENERATOR or STATISTICS; every other SET runs as data.
    return w == "SET" && words.size() > 1 && (words[1] == "GENERATOR" || words[1] == "STATISTICS");
}

std::string FirstLine(const std::string& statement) {
    const std::string_view trimmed = Trim(statement);
    std::string line(trimmed.substr(0, trimmed.find_first_of("\r\n")));
    // A long first line is cut to 120 characters plus "..." for the error message.
    if (line.size() > 120) line = line.substr(0, 120) + "...";
    return line;
}

}  // namespace

std::vector<std::string> SplitSqlScript(std::string_view script) {
    std::vector<std::string> statements;
    // The terminator starts as ";" and stays in force across statements until a SET TERM changes
    // it.
    std::string terminator = ";";
    std::string current;
    size_t i = 0;
    auto flush = [&] {
        std::string statement(Trim(current));
        current.clear();
        if (statement.empty()) return;
        // "SET TERM <new> <old>" only changes the terminator.
        const std::vector<std::string> words = LeadingWords(statement, 2);
        if (words.size() == 2 && words[0] == "SET" && words[1] == "TERM") {
            const size_t at = AsciiUpper(statement).find("TERM") + 4;
            const std::string_view rest = Trim(std::string_view(statement).substr(at));
            // The new terminator is the first word after TERM: "SET TERM ^ ;" makes "^" the
            // terminator, and the old one after it is ignored.
            terminator = std::string(rest.substr(0, rest.find_first_of(" \t\r\n")));
            if (terminator.empty()) throw EKestError("SET TERM without a terminator");
            // The SET TERM statement is not returned, so it never reaches the database.
            return;
        }
        statements.push_back(std::move(statement));
    };
    while (i < script.size()) {
        if (const size_t stop = SkipSqlQuotedOrComment(script, i); stop != i) {
            current.append(script.substr(i, stop - i));
            i = stop;
        } else if (script.substr(i, terminator.size()) == terminator) {
            i += terminator.size();
            flush();
        } else {
            current += script[i];
            ++i;
        }
    }
    // A last statement without terminator still runs, unless it is only a comment.
    const std::vector<std::string> words = LeadingWords(current, 1);
    if (!words.empty()) {
        flush();
    }
    return statements;
}

void ExecuteScript(TFbDatabase& database, std::string_view script) {
    const std::vector<std::string> statements = SplitSqlScript(script);
    // One read-write transaction collects the data statements; it is committed and restarted
    // around each schema statement.
    TFbTransaction data(database, TFbTransactionKind::ftReadWrite);
    for (size_t n = 0; n < statements.size(); ++n) {
        const std::string& statement = statements[n];
        const std::vector<std::string> words = LeadingWords(statement, 2);
        if (words.empty()) continue;  // only comments
        try {
            if (words[0] == "COMMIT") {
                data.Commit();
                // A COMMIT in the script commits the pending data and starts a new transaction;
                // the COMMIT itself is not sent.
                data.Restart();
            } else if (IsSchemaStatement(words)) {
                // Schema changes take effect at commit; later statements need them.
                data.Commit();
                {
                    TFbTransaction schema(database, TFbTransactionKind::ftReadWrite);
                    ExecuteSql(database, schema, statement);
                    schema.Commit();
                }
                data.Restart();
            } else {
                ExecuteSql(database, data, statement);
            }
        } catch (const EKestError& error) {
            // The number counts from 1 over the split statements, so SET TERM lines are not
            // counted.
            throw EKestError(std::string(error.what()) + "\nin statement " + std::to_string(n + 1) + ": " +
                             FirstLine(statement));
        }
    }
    // Data after the last schema statement or COMMIT is committed here; an exception leaving the
    // loop skips this commit.
    data.Commit();
}

void CreateDatabase(const std::filesystem::path& path, std::string_view script) {
    std::error_code error;
    // An error from exists counts as the file not existing.
    if (std::filesystem::exists(path, error)) {
        throw EKestError("The database file \"" + path.string() + "\" exists already");
    }
    TFbConnectParams params;
    params.Database = path.string();
    TFbDatabase database(params);
    database.Create();
    try {
        ExecuteScript(database, script);
    } catch (...) {
        database.Disconnect();
        std::filesystem::remove(path, error);
        throw;
    }
    database.Disconnect();
    // From now on the file holds real work: commits wait for the disk again.
    params.ForcedWrites = 1;
    // A second connection with ForcedWrites 1 switches synchronous writes on; it detaches when
    // reopen goes out of scope.
    TFbDatabase reopen(params);
    try {
        reopen.Connect();
    } catch (...) {
        std::filesystem::remove(path, error);
        throw;
    }
}

void CreateDatabase(TFbConnectParams params, std::string_view script) {
    params.ForcedWrites = -1;
    TFbDatabase database(params);
    database.Create();
    try {
        ExecuteScript(database, script);
    } catch (...) {
        try {
            // On a server there is no local file to remove, so the attachment drops the database.
            database.Drop();
        } catch (const std::exception&) {
            // The script's failure is what the user needs to hear.
        }
        throw;
    }
    database.Disconnect();
    params.ForcedWrites = 1;
    TFbDatabase reopen(params);
    // Unlike the file overload, a failure here leaves the new database in place.
    reopen.Connect();
}

}  // namespace kl
