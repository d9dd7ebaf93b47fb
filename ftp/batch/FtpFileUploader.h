// TFtpFileUploader: sends local files and whole local folders to the
// working folder of the server.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ftp/batch/FtpFileTransporter.h"

namespace kl {

// Folders go up with their files and subfolders; links to folders, pipes,
// devices and names holding line breaks are left out, and hidden ones as the options say. Every
// entry left out is logged and counted in Stats().Skipped.
class TFtpFileUploader : public TFtpFileTransporter, public IFtpFileUploader {
public:
    bool Upload(const std::u16string& paths) override;
    // Upload of a list of paths (no line splitting: a name with a line break
    // is skipped with a log line rather than cut in two).
    bool UploadPaths(const std::vector<std::u16string>& paths);

    // Subfolders whose names start with "." stay home (the default suits
    // the upload of a built site; a publishing tool should send them, as a
    // site's .well-known/ must go up).
    bool SkipHiddenFolders = true;
    // Files whose names start with "." stay home (default: they go).
    bool SkipHiddenFiles = false;

    // What the last Upload planned: local paths, remote folders to create
    // (each ending in "/"), remote names (line i belongs to local path i).
    [[nodiscard]] const std::vector<std::u16string>& LocalFiles() const { return FLocalFiles; }
    [[nodiscard]] const std::vector<std::u16string>& RemoteDirs() const { return FRemoteDirs; }
    [[nodiscard]] const std::vector<std::u16string>& RemoteNames() const { return FRemoteNames; }

private:
    void AddLocal(std::u16string path);
    void AddFile(const std::u16string& path, const std::u16string& prefix);
    void Skip(const char* format, const std::u16string& path);
    void WalkLocal(const std::u16string& dir, const std::u16string& prefix);
    bool CreateDirectories();
    bool UploadFiles();
    // Whether `remote` lies in a folder that could not be made.
    [[nodiscard]] bool InFailedDir(const std::u16string& remote) const;

    std::vector<std::u16string> FLocalFiles, FRemoteDirs, FRemoteNames, FFailedDirs;
    std::set<std::filesystem::path> FWalked;
};

}  // namespace kl
