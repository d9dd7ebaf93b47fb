// TExtraFileData: what the library keeps for each remote listing entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ftp/client/ListParser.h"

namespace kl {

class TExtraFileData {
public:
    int32_t IconIndex = 0;
    std::u16string Name;       // decoded from UTF-8
    int64_t Size = 0;          // 0 when the listing gives none
    bool IsDirectory = false;  // a folder or a link to a folder
    bool IsLink = false;       // a symbolic link to a file or a folder

    // The record of one parsed listing entry; the caller owns it.
    [[nodiscard]] static std::unique_ptr<TExtraFileData> FromListEntry(const TFtpListEntry& entry);

    // Icon index from the name's type alone (no file is touched).
    void UpdateIcon();
    [[nodiscard]] bool IsParentDir() const { return IsDirectory && Name == u".."; }
    [[nodiscard]] bool IsSubDir() const { return IsDirectory && Name != u"." && Name != u".."; }
    // Size in KB, rounded up (1 byte is 1 KB).
    [[nodiscard]] int64_t SizeKB() const { return Size <= 0 ? 0 : (Size + 1023) / 1024; }
};

// A stable icon index per file type: 0 for folders, then by extension.
[[nodiscard]] int32_t FileIconIndex(const std::u16string& name, bool isDirectory);

}  // namespace kl
