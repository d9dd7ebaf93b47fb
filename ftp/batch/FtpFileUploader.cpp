#include "ftp/batch/FtpFileUploader.h"

#include <algorithm>

#include "common/Cp1252.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/NativeNames.h"
#include "ftp/batch/PathList.h"

namespace kl {
namespace fs = std::filesystem;

void TFtpFileUploader::AddFile(const std::u16string& path, const std::u16string& prefix) {
    FLocalFiles.push_back(path);
    const auto slash = path.rfind(u'/');
    FRemoteNames.push_back(prefix + (slash == std::u16string::npos ? path : path.substr(slash + 1)));
}

void TFtpFileUploader::AddLocal(std::u16string path) {
    std::error_code ec;
    if (!fs::is_directory(ToLocalPath(path), ec)) {
        AddFile(path, u"");
        return;
    }
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    const auto slash = path.rfind(u'/');
    const std::u16string prefix = (slash == std::u16string::npos ? path : path.substr(slash + 1)) + u"/";
    FRemoteDirs.push_back(prefix);
    if (path.back() != u'/') path += u'/';
    const fs::path canonical = fs::canonical(ToLocalPath(path), ec);
    if (!ec) FWalked.insert(canonical);
    WalkLocal(path, prefix);
}

void TFtpFileUploader::WalkLocal(const std::u16string& dir, const std::u16string& prefix) {
    std::error_code ec;
    std::vector<std::u16string> files, folders;
    for (fs::directory_iterator it(ToLocalPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::u16string name = FromNativeName(it->path().filename().string());
        std::error_code e2;
        if (it->is_directory(e2))
            folders.push_back(name);
        else if (it->is_regular_file(e2))
            files.push_back(name);  // no pipes or devices: reading them may never end
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& f : files) AddFile(dir + f, prefix);
    for (const auto& s : folders) {
        if (s.empty() || s[0] == u'.') continue;  // hidden folders stay home
        const fs::path canonical = fs::canonical(ToLocalPath(dir + s), ec);
        if (ec || !FWalked.insert(canonical).second) continue;  // a link back into the tree
        const std::u16string sub = prefix + s + u"/";
        FRemoteDirs.push_back(sub);
        WalkLocal(dir + s + u"/", sub);
    }
}

bool TFtpFileUploader::CreateDirectories() {
    if (!FRemoteDirs.empty()) LogFmt("Create %s directories", {Utf8ToUtf16(std::to_string(FRemoteDirs.size()))});
    for (const auto& d : FRemoteDirs) {
        if (!FConnection->MakeDir(d)) {
            LogFmt("Failed to create directory \"%s\"", {d});
            return false;
        }
    }
    return true;
}

bool TFtpFileUploader::UploadFiles() {
    const std::size_t n = FLocalFiles.size();
    FilesMaximum(static_cast<int64_t>(n));
    LogFmt("Start upload of %0:s files", {Utf8ToUtf16(std::to_string(n))});
    for (std::size_t i = 0; i < n; ++i) {
        LogFmt("Put %s", {FRemoteNames[i]});
        if (!FConnection->Put(FLocalFiles[i], FRemoteNames[i])) {
            LogFmt("Failed to put %s", {FRemoteNames[i]});
            return false;
        }
        FilesPosition(static_cast<int64_t>(i + 1));
    }
    return true;
}

bool TFtpFileUploader::Upload(const std::u16string& paths) {
    FLocalFiles.clear();
    FRemoteDirs.clear();
    FRemoteNames.clear();
    FWalked.clear();
    if (!FConnection) return false;
    for (const auto& p : SplitLines16(paths)) AddLocal(p);
    (void)CreateDirectories();  // a folder that fails ends folder creation; the files still go
    const bool ok = UploadFiles();
    LogFmt("Ready", {});
    return ok;
}

}  // namespace kl
