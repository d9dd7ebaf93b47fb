/*
 * Chooses the checksum command to send from the client's feature list and finds the digest in the
 * server's answer. PlanVerification fills a VerifyPlan for the caller. ReplyDigestMatches then
 * compares the reply text with a digest computed locally for the same TChecksumKind.
 */
#include "ftp/client/ChecksumCommand.h"

#include <cctype>
#include <cstring>

#include "common/StringList.h"

namespace kl::ftpclient {
namespace {

bool IsHex(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

bool PlanVerification(const TFtpClient& c, VerifyPlan& plan) {
    // HASH first: it takes the whole rest of the line as the path, where the
    // X commands split their argument at blanks (ProFTPD).
    for (const auto& f : c.Features()) {
        if (!SameTextAscii(std::string_view(f).substr(0, 5), "HASH ")) continue;
        static const struct {
            const char* name;
            TChecksumKind kind;
        } kAlgos[] = {
            {"SHA-1", TChecksumKind::ckSha1}, {"MD5", TChecksumKind::ckMd5}, {"CRC32", TChecksumKind::ckCrc32}};
        const std::string upper = AsciiUpper(f.substr(5));
        for (const auto& a : kAlgos) {
            const auto pos = upper.find(a.name);
            if (pos == std::string::npos) continue;
            // A '*' right after the name marks the algorithm the server already uses, so no OPTS
            // is needed: "HASH SHA-1*;MD5" gives an empty HashOption. When the name ends the
            // string, compare sees an empty range, and the name counts as not selected.
            const bool selected = upper.compare(pos + std::strlen(a.name), 1, "*") == 0;
            plan = {"HASH", selected ? "" : std::string("OPTS HASH ") + a.name, a.kind, true};
            return true;
        }
    }
    if (c.SupportsFeature("XSHA1")) {
        plan = {"XSHA1", "", TChecksumKind::ckSha1, false};
        return true;
    }
    if (c.SupportsFeature("XMD5")) {
        plan = {"XMD5", "", TChecksumKind::ckMd5, false};
        return true;
    }
    if (c.SupportsFeature("XCRC")) {
        plan = {"XCRC", "", TChecksumKind::ckCrc32, false};
        return true;
    }
    return false;
}

bool ReplyDigestMatches(std::string text, TChecksumKind kind, const std::string& local) {
    // The digest is the reply's hexadecimal word of the right length (CRC-32
    // answers may drop leading zeros).
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        std::string word = text.substr(start, i - start);
        if (word.size() > 2 && (word.compare(0, 2, "0x") == 0 || word.compare(0, 2, "0X") == 0)) word.erase(0, 2);
        // Non-hex words are skipped. The first word that qualifies decides the result, and later
        // words are not examined.
        if (!IsHex(word)) continue;
        // A CRC word of up to 8 digits is left-padded, so "1a2b" becomes "00001a2b". Other kinds
        // need the exact length of local: 32 digits for MD5, 40 for SHA-1.
        if (kind == TChecksumKind::ckCrc32 && word.size() <= 8) {
            while (word.size() < 8) word.insert(word.begin(), '0');
            return AsciiLower(word) == local;
        }
        if (word.size() == local.size()) return AsciiLower(word) == local;
    }
    throw EFtpError("The server's checksum reply holds no checksum.");
}

}  // namespace kl::ftpclient
