// Facts about local files (download files of items, images) and the list of
// files a build produced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DateTime.h"

namespace kl {

// Facts about one local file. Paths are Windows-1252 text as stored in the
// database; they are turned into file-system (UTF-8) names to be looked at.
class TFileData {
public:
    TFileData() = default;

    // Stores the path unchanged and, when it is not empty, reads the facts:
    // size and date of a normal file (hidden "." files, folders and missing
    // files give 0), and for a ".gif" extension (any case) the logical screen
    // width and height from its header. Throws EKestError when a ".gif" file
    // cannot be opened.
    void SetFileName(const std::string& path);
    // As SetFileName, for a path already in file-system form (images folder).
    void SetFileSystemName(const std::string& displayName, const std::string& fsPath);

    [[nodiscard]] const std::string& FileName() const noexcept { return FFileName; }

    TDateTime FileDate = 0;  // last change, local time; 0 when not found
    int32_t SizeKB = 0;      // bytes / 1024 rounded half to even; 0 when not found
    int32_t Width = 0;       // GIF logical screen size, else 0
    int32_t Height = 0;

private:
    void ReadFacts(const std::string& fsPath);
    std::string FFileName;
};

// Size in KB as the site shows it: bytes / 1024, halves to the even neighbour.
[[nodiscard]] int32_t SizeInKB(std::uintmax_t bytes) noexcept;

// Reads the logical screen size of a GIF; false when the file has fewer than
// 10 bytes. Throws EKestError when it cannot be opened.
bool ReadGifSize(const std::string& fsPath, int32_t& width, int32_t& height);

// One produced file: its local path and the server folder it belongs in
// ("download/" for download files, empty for pages and feeds).
struct TFileInfo {
    std::string LocalPath;
    std::string RemoteFolder;
};

// The produced-file list, in the order files were added.
class TFileCollection {
public:
    void Add(std::string localPath, std::string remoteFolder) {
        FItems.push_back({std::move(localPath), std::move(remoteFolder)});
    }
    [[nodiscard]] const std::vector<TFileInfo>& Items() const noexcept { return FItems; }
    [[nodiscard]] std::size_t Count() const noexcept { return FItems.size(); }
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<TFileInfo> FItems;
};

}  // namespace kl
