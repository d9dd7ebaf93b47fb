// Checksums the transfer integrity check compares with the server's answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kl {

enum class TChecksumKind { ckCrc32, ckMd5, ckSha1 };

// Incremental checksum; Hex() gives the lower-case hexadecimal digest
// (CRC-32 as 8 digits).
class TChecksum {
public:
    explicit TChecksum(TChecksumKind kind);
    void Update(const void* data, std::size_t size);
    [[nodiscard]] std::string Hex();

private:
    void Block(const unsigned char* p);

    TChecksumKind FKind;
    uint32_t FCrc = 0xFFFFFFFFu;
    uint32_t FState[5] = {};
    unsigned char FBuf[64] = {};
    std::size_t FBufLen = 0;
    uint64_t FTotal = 0;
};

// Digest of `data` as TChecksum::Hex() gives it.
[[nodiscard]] std::string ChecksumHex(TChecksumKind kind, std::string_view data);

// Digest of a whole local file; throws EKestError when it cannot be read.
[[nodiscard]] std::string FileChecksumHex(TChecksumKind kind, const std::filesystem::path& path);

}  // namespace kl
