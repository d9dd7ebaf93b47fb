/*
 * Uploads in two phases, a plan and a run. UploadPaths resets every list and the Stats, then
 * AddLocal plans each path: a file goes up under its base name, a folder is walked by WalkLocal,
 * which adds remote folders (each ending in "/") and keeps LocalFiles and RemoteNames parallel.
 * CreateDirectories then makes the folders in planned order, parents before children, and
 * remembers any that fail; UploadFiles sends each file, reporting one below a failed folder as
 * failed without trying it. FWalked holds the canonical path of every folder walked, so none is
 * walked twice.
 */
#include "ftp/batch/FtpFileUploader.h"

#include <algorithm>

#include "common/Cp1252.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"
#include "ftp/batch/PathList.h"

namespace kl {
namespace fs = std::filesystem;

// The remote name is the prefix plus the base name: "/home/u/site/a.html" with prefix "site/"
// gives "site/a.html"; a top-level file has an empty prefix.
void TFtpFileUploader::AddFile(const std::u16string& path, const std::u16string& prefix) {
    FLocalFiles.push_back(path);
    const auto slash = path.rfind(u'/');
    FRemoteNames.push_back(prefix + (slash == std::u16string::npos ? path : path.substr(slash + 1)));
}

namespace {

// A name holding a line break cannot travel: it would split the CR LF lists
// the owners hand over, and no FTP command may carry it.
bool HasLineBreak(const std::u16string& name) { return name.find_first_of(u"\r\n") != std::u16string::npos; }

}  // namespace

void TFtpFileUploader::AddLocal(std::u16string path) {
    std::error_code ec;
    if (HasLineBreak(path)) {
        Skip("Skipping \"%s\" (a line break in the name)", path);
        return;
    }
    // A path that is not a readable folder is planned as a file; Put decides the rest.
    if (!fs::is_directory(ToLocalPath(path), ec)) {
        AddFile(path, u"");
        return;
    }
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    const auto slash = path.rfind(u'/');
    const std::u16string prefix = (slash == std::u16string::npos ? path : path.substr(slash + 1)) + u"/";
    FRemoteDirs.push_back(prefix);
    // Put back so dir + name forms a child path.
    if (path.back() != u'/') path += u'/';
    const fs::path canonical = fs::canonical(ToLocalPath(path), ec);
    // The top folder is recorded so a link back to it is recognised.
    if (!ec) FWalked.insert(canonical);
    WalkLocal(path, prefix);
}

void TFtpFileUploader::Skip(const char* format, const std::u16string& path) {
    LogFmt(format, {path});
    ++FStats.Skipped;
}

void TFtpFileUploader::WalkLocal(const std::u16string& dir, const std::u16string& prefix) {
    std::error_code ec;
    std::vector<std::u16string> files, folders;
    // An unreadable folder counts as failed, and its entries stay out of the plan.
    fs::directory_iterator it(ToLocalPath(dir), ec);
    if (ec) {
        Log(logError, FormatText(Tr("Cannot read the local folder \"%s\": %s"), {dir, Utf8ToUtf16(ec.message())}));
        ++FStats.Failed;
        return;
    }
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::u16string name = FromNativeName(it->path().filename().string());
        std::error_code e2;
        // The link test comes before is_directory because is_directory follows links; a link to a
        // folder is therefore skipped, not walked.
        if (HasLineBreak(name))
            Skip("Skipping \"%s\" (a line break in the name)", dir + name);
        else if (it->is_symlink(e2) && it->is_directory(e2))
            // never entered: a link to "/" or to a parent would walk forever
            Skip(FWalked.count(fs::canonical(it->path(), e2)) ? "Skipping \"%s\" (a link back into the tree)"
                                                              : "Skipping \"%s\" (a link to a folder)",
                 dir + name);
        else if (it->is_directory(e2))
            folders.push_back(name);
        else if (it->is_regular_file(e2))
            files.push_back(name);
        else
            Skip("Skipping \"%s\" (not a regular file)", dir + name);  // pipes, devices: reading may never end
    }
    // Sorting makes the plan independent of the order the system lists entries in.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& f : files) {
        // Names from filename() are not empty here, so f[0] exists.
        if (SkipHiddenFiles && f[0] == u'.')
            Skip("Skipping hidden file \"%s\"", dir + f);
        else
            AddFile(dir + f, prefix);
    }
    for (const auto& s : folders) {
        if (SkipHiddenFolders && s[0] == u'.') {
            Skip("Skipping hidden folder \"%s\"", dir + s);
            continue;
        }
        const fs::path canonical = fs::canonical(ToLocalPath(dir + s), ec);
        // insert().second is false for a folder already walked, and a folder whose canonical path
        // cannot be found is skipped too.
        if (ec || !FWalked.insert(canonical).second) {
            Skip("Skipping \"%s\" (a link back into the tree)", dir + s);
            continue;
        }
        // The folder is planned before its contents are walked, so a parent always precedes its
        // children in FRemoteDirs.
        const std::u16string sub = prefix + s + u"/";
        FRemoteDirs.push_back(sub);
        WalkLocal(dir + s + u"/", sub);
    }
}

// Every planned remote folder ends in "/", so the prefix test keeps "a/" from matching "ab/x".
bool TFtpFileUploader::InFailedDir(const std::u16string& remote) const {
    for (const auto& d : FFailedDirs)
        if (remote.compare(0, d.size(), d) == 0) return true;
    return false;
}

bool TFtpFileUploader::CreateDirectories() {
    if (!FRemoteDirs.empty()) LogFmt("Create %s directories", {Utf8ToUtf16(std::to_string(FRemoteDirs.size()))});
    for (const auto& d : FRemoteDirs) {
        // A failed folder precedes its children, so they are passed over instead of failing one by
        // one.
        if (InFailedDir(d)) continue;  // below a failed folder: its files are reported one by one
        if (!FConnection->EnsureDir(d)) {
            LogError("Failed to create directory \"%s\"", {d});
            FFailedDirs.push_back(d);
            ++FStats.Failed;
        }
    }
    // False when any folder failed; the files elsewhere still go.
    return FFailedDirs.empty();
}

bool TFtpFileUploader::UploadFiles() {
    const std::size_t n = FLocalFiles.size();
    FilesMaximum(static_cast<int64_t>(n));
    LogFmt("Start upload of %0:s files", {Utf8ToUtf16(std::to_string(n))});
    bool all = true;
    for (std::size_t i = 0; i < n; ++i) {
        // Counts this file and every later one as undone.
        if (Cancelled(n - i)) return false;
        if (InFailedDir(FRemoteNames[i])) {
            LogError("Failed to put %s", {FRemoteNames[i]});
            ++FStats.Failed;
            all = false;
            continue;
        }
        LogFmt("Put %s", {FRemoteNames[i]});
        if (!FConnection->Put(FLocalFiles[i], FRemoteNames[i])) {
            LogError("Failed to put %s", {FRemoteNames[i]});
            ++FStats.Failed;
            all = false;
            // Asked again after a failure so a cancel during the transfer counts only the files
            // not yet tried.
            if (Cancelled(n - i - 1)) return false;
            if (!FConnection->Connected()) {
                // Nothing more can go; say so once rather than once per file.
                const auto rest = static_cast<int64_t>(n - i - 1);
                // With 5 files failing at i = 1, 3 more are counted failed.
                if (rest > 0) LogError("Connection lost: %s files not sent", {Utf8ToUtf16(std::to_string(rest))});
                FStats.Failed += rest;
                return false;
            }
            continue;
        }
        ++FStats.Done;
        std::error_code ec;
        // Bytes are taken from the local size, since the transfer itself reports none.
        const auto size = fs::file_size(ToLocalPath(FLocalFiles[i]), ec);
        if (!ec) FStats.Bytes += static_cast<int64_t>(size);
        FilesPosition(static_cast<int64_t>(i + 1));
    }
    return all;
}

// The owners' list is split into lines, so a name cannot carry a line break here.
bool TFtpFileUploader::Upload(const std::u16string& paths) { return UploadPaths(SplitLines16(paths)); }

bool TFtpFileUploader::UploadPaths(const std::vector<std::u16string>& paths) {
    FLocalFiles.clear();
    FRemoteDirs.clear();
    FRemoteNames.clear();
    FFailedDirs.clear();
    FWalked.clear();
    FStats = {};
    if (!FConnection) return false;
    for (const auto& p : paths) AddLocal(p);
    // A folder that cannot be made fails only the files below it.
    const bool dirsOk = CreateDirectories();
    const bool filesOk = UploadFiles();
    // WalkLocal reports unreadable folders only through Failed, so the count is checked as well.
    const bool ok = dirsOk && filesOk && FStats.Failed == 0;  // a local folder may have failed to read
    if (ok) LogFmt("Ready", {});
    return ok;
}

}  // namespace kl
