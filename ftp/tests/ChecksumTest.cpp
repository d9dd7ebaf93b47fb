#include <gtest/gtest.h>

#include "ftp/client/Checksum.h"

namespace kl {
namespace {

TEST(FtpChecksum, KnownDigests) {
    const std::string million(1000000, 'a');
    static const struct {
        TChecksumKind kind;
        std::string input;
        const char* hex;
    } kCases[] = {
        {TChecksumKind::ckCrc32, "", "00000000"},
        {TChecksumKind::ckCrc32, "123456789", "cbf43926"},
        {TChecksumKind::ckMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {TChecksumKind::ckMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        // 80 bytes: the length field spills into a second padding block
        {TChecksumKind::ckMd5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {TChecksumKind::ckMd5, million, "7707d6ae4e027c70eea2a935c2296f21"},
        {TChecksumKind::ckSha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {TChecksumKind::ckSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: exactly where padding needs a block of its own
        {TChecksumKind::ckSha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {TChecksumKind::ckSha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(ChecksumHex(c.kind, c.input), c.hex);
        // fed in uneven pieces, the digest is the same
        TChecksum pieces(c.kind);
        for (std::size_t i = 0, step = 1; i < c.input.size(); i += step, step = step * 3 % 97 + 1)
            pieces.Update(c.input.data() + i, std::min(step, c.input.size() - i));
        EXPECT_EQ(pieces.Hex(), c.hex);
    }
}

}  // namespace
}  // namespace kl
