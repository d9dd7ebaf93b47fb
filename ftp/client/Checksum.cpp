/*
 * Computes CRC-32, MD5 or SHA-1 digests incrementally and gives them as lower-case hexadecimal.
 * CRC-32 folds each byte into FCrc at once. MD5 and SHA-1 collect bytes in the 64-byte FBuf and
 * compress each full buffer with Block. Hex finishes the digest by feeding its own padding through
 * Update, so it is the last call on an object. ChecksumHex and FileChecksumHex wrap this for a
 * string and for a local file.
 */
#include "ftp/client/Checksum.h"

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/KestError.h"

namespace kl {
namespace {

// Entry i is i run through eight shift-and-xor steps, so Update folds a whole byte with one
// lookup. The function-local static is built once, on the first call.
const std::array<uint32_t, 256>& CrcTable() {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Callers pass n from 1 to 30, so neither shift reaches 32.
uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-step additive constants for the 64 MD5 steps, indexed by step i in Block; kMd5S below holds
// the matching left-rotation amounts.
constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5S[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                           14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                           4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

}  // namespace

TChecksum::TChecksum(TChecksumKind kind) : FKind(kind) {
    if (FKind == TChecksumKind::ckMd5) {
        FState[0] = 0x67452301;
        FState[1] = 0xefcdab89;
        FState[2] = 0x98badcfe;
        FState[3] = 0x10325476;
    } else if (FKind == TChecksumKind::ckSha1) {
        FState[0] = 0x67452301;
        FState[1] = 0xEFCDAB89;
        FState[2] = 0x98BADCFE;
        FState[3] = 0x10325476;
        FState[4] = 0xC3D2E1F0;
    }
}

// Compresses one full 64-byte block into FState. MD5 reads the words little-endian and SHA-1 reads
// them big-endian; both add their working variables back into FState at the end.
void TChecksum::Block(const unsigned char* p) {
    if (FKind == TChecksumKind::ckMd5) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 |
                   uint32_t(p[i * 4 + 3]) << 24;
        uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
        // Four rounds of 16 steps, each with its own mixing function and message-word order g. For
        // i = 17, g = (85 + 1) % 16 = 6.
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t t = d;
            d = c;
            c = b;
            b = b + Rol(a + f + kMd5K[i] + m[g], kMd5S[i]);
            a = t;
        }
        FState[0] += a;
        FState[1] += b;
        FState[2] += c;
        FState[3] += d;
    } else {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(p[i * 4]) << 24 | uint32_t(p[i * 4 + 1]) << 16 | uint32_t(p[i * 4 + 2]) << 8 |
                   uint32_t(p[i * 4 + 3]);
        // Expands the 16 message words to 80; each new word is a one-bit rotation of the XOR of
        // four earlier words.
        for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t t = Rol(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rol(b, 30);
            b = a;
            a = t;
        }
        FState[0] += a;
        FState[1] += b;
        FState[2] += c;
        FState[3] += d;
        FState[4] += e;
    }
}

void TChecksum::Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (FKind == TChecksumKind::ckCrc32) {
        const auto& table = CrcTable();
        for (std::size_t i = 0; i < size; ++i) FCrc = table[(FCrc ^ p[i]) & 0xFF] ^ (FCrc >> 8);
        return;
    }
    // FTotal counts every byte fed in, including Hex's own padding.
    FTotal += size;
    while (size > 0) {
        const std::size_t n = std::min(size, sizeof FBuf - FBufLen);
        std::memcpy(FBuf + FBufLen, p, n);
        FBufLen += n;
        p += n;
        size -= n;
        // A block runs only when FBuf is full; a partial tail waits for more data or for Hex.
        if (FBufLen == sizeof FBuf) {
            Block(FBuf);
            FBufLen = 0;
        }
    }
}

std::string TChecksum::Hex() {
    static const char* digits = "0123456789abcdef";
    std::string out;
    auto put = [&](unsigned byte) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    };
    if (FKind == TChecksumKind::ckCrc32) {
        // Inverts the register and prints it high byte first. With no data, FCrc stays all ones,
        // so v is 0 and the result is "00000000".
        const uint32_t v = FCrc ^ 0xFFFFFFFFu;
        for (int s = 24; s >= 0; s -= 8) put((v >> s) & 0xFF);
        return out;
    }
    // The bit length is taken before padding, because Update also adds the pad bytes to FTotal.
    const uint64_t bits = FTotal * 8;
    const unsigned char pad = 0x80;
    Update(&pad, 1);
    const unsigned char zero = 0;
    while (FBufLen != 56) Update(&zero, 1);
    unsigned char len[8];
    // The length is written little-endian for MD5 and big-endian for SHA-1. Its Update completes
    // the last block.
    for (int i = 0; i < 8; ++i)
        len[i] =
            FKind == TChecksumKind::ckMd5 ? (unsigned char)(bits >> (8 * i)) : (unsigned char)(bits >> (56 - 8 * i));
    Update(len, 8);
    // Prints the state words in the byte order each kind reads its input: 16 bytes (32 digits) for
    // MD5, 20 bytes (40 digits) for SHA-1.
    const int words = FKind == TChecksumKind::ckMd5 ? 4 : 5;
    for (int i = 0; i < words; ++i)
        for (int b = 0; b < 4; ++b)
            put(FKind == TChecksumKind::ckMd5 ? (FState[i] >> (8 * b)) & 0xFF : (FState[i] >> (24 - 8 * b)) & 0xFF);
    return out;
}

std::string ChecksumHex(TChecksumKind kind, std::string_view data) {
    TChecksum c(kind);
    c.Update(data.data(), data.size());
    return c.Hex();
}

std::string FileChecksumHex(TChecksumKind kind, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EKestError("Cannot open \"" + path.string() + "\"");
    TChecksum c(kind);
    std::vector<char> buf(1 << 16);
    // The last read hits end of file and fails, but gcount still reports its partial bytes, and
    // these are hashed before the loop ends. bad() then tells a real read error apart from that
    // expected failure.
    while (in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        c.Update(buf.data(), std::size_t(in.gcount()));
    }
    if (in.bad()) throw EKestError("Cannot read \"" + path.string() + "\"");
    return c.Hex();
}

}  // namespace kl
