// The checksum commands servers offer (XSHA1, XMD5, XCRC, HASH) for the
// transfer integrity check, and the digest in their answers. Internal to the
// client: only ftp/client/ includes it.
#pragma once

#include <string>

#include "ftp/client/Checksum.h"
#include "ftp/client/FtpClient.h"

namespace kl::ftpclient {

struct VerifyPlan {
    std::string Command;
    std::string HashOption;  // "OPTS HASH ..." to send first, if any
    TChecksumKind Kind = TChecksumKind::ckCrc32;
    bool WholeLinePath = false;  // the command takes a path with blanks
};

// The checksum command to use among the client's features (HASH before the
// X commands); false when the server offers none we know.
[[nodiscard]] bool PlanVerification(const TFtpClient& c, VerifyPlan& plan);

// Whether the digest in a checksum reply's text equals `local` (lower-case
// hexadecimal of `kind`). Throws EFtpError when the reply holds none.
[[nodiscard]] bool ReplyDigestMatches(std::string text, TChecksumKind kind, const std::string& local);

}  // namespace kl::ftpclient
