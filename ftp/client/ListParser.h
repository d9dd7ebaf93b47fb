// Parsers for the three listing formats FTP servers send: Unix "ls -l",
// DOS/IIS and MLSD facts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"

namespace kl {

enum class TFtpItemKind { ditFile, ditDirectory, ditSymbolicLink, ditSymbolicLinkDir, ditOther };

// One parsed listing entry. Names are the server's bytes (UTF-8 on every
// server we talk to); nothing here has been checked for "/" or "..".
struct TFtpListEntry {
    std::string FileName;
    std::string LocalFileName;  // the name as a local file would carry it
    int64_t Size = 0;
    bool SizeAvail = false;
    TDateTime ModifiedDate = 0;  // 0 when the listing gives none
    TFtpItemKind ItemType = TFtpItemKind::ditOther;
    std::string LinkTarget;  // "name -> target" of Unix listings
    std::string UniqueId;    // MLSD "unique" fact: same folder, same id
};

// Each returns false for a line that is not an entry of its format
// ("total 12", blank lines, the MLSD "cdir"/"pdir" entries, garbage).
// `today` supplies the year for Unix entries that show a time instead.
[[nodiscard]] bool ParseUnixListLine(std::string_view line, TDateTime today, TFtpListEntry& out);
[[nodiscard]] bool ParseDosListLine(std::string_view line, TFtpListEntry& out);
[[nodiscard]] bool ParseMlsdLine(std::string_view line, TFtpListEntry& out);

// A "YYYYMMDDHHMMSS[.sss]" time as MDTM answers and the MLSD "modify" fact
// give it (UTC, fraction ignored); 0 when the text is no such time.
[[nodiscard]] TDateTime ParseFtpTimestamp(std::string_view text);

// Splits a whole listing into lines (CR LF or LF) and parses each: MLSD
// facts when `mlsd`, else Unix with DOS as the fallback per line. Lines no
// parser accepts are skipped.
[[nodiscard]] std::vector<TFtpListEntry> ParseListing(std::string_view text, bool mlsd, TDateTime today);

}  // namespace kl
