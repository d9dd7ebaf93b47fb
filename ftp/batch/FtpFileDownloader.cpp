/*
 * Fetches a collected batch into TargetDir in two passes: every collected folder is created, then
 * every file is fetched. Each remote path is mapped by cutting the connection's working folder off
 * its front and appending the rest to TargetDir. Inside refuses a result that would escape the
 * target through ".", "..", NUL or an existing local link. With Update, an existing regular file
 * whose size or time differs from its listing is fetched again with Fetch; other files go through
 * Get. A lost connection ends the batch with the unsent files counted as failed.
 */
#include "ftp/batch/FtpFileDownloader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"
#include "ftp/batch/PathList.h"

namespace kl {
namespace fs = std::filesystem;
namespace {

// The local file's time as days since 1899-12-30 (UTC), as listings give it.
double LocalModified(const fs::path& p) {
    // A time that cannot be read gives 0, which Differs sees as a difference.
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return 0;
    const auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(t).time_since_epoch()).count();
    // Shifts the Unix epoch onto the listing's day count: a file at Unix second 86400 gives
    // 25570.0.
    return 25569.0 + double(secs) / 86400.0;
}

void SetLocalModified(const fs::path& p, double days) {
    // Zero or less means the listing gave no time; the local time is kept.
    if (days <= 0) return;
    // Rounded to whole seconds: 25570.5 days becomes 129600 s after the epoch.
    const auto secs = std::chrono::seconds(static_cast<int64_t>(std::llround((days - 25569.0) * 86400.0)));
    std::error_code ec;
    fs::last_write_time(p, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(secs)), ec);
}

// Whether the remote file differs from the local copy by what its listing told.
bool Differs(const fs::path& local, const TRemoteFacts& remote) {
    std::error_code ec;
    const auto size = fs::file_size(local, ec);
    // A local size that cannot be read makes the file count as changed.
    if (ec) return true;
    // A negative remote size is not compared.
    if (remote.Size >= 0 && static_cast<int64_t>(size) != remote.Size) return true;
    // A gap below one second counts as equal, matching the whole-second rounding of
    // SetLocalModified.
    return remote.Modified > 0 && std::fabs(LocalModified(local) - remote.Modified) * 86400.0 >= 1.0;
}

}  // namespace

bool TFtpFileDownloader::Inside(const std::u16string& local) const {
    // `local` is TargetDir followed by the remote part; every component of
    // that part must be a plain name, and no existing local link may lead
    // out of the target folder.
    if (local.compare(0, FTargetDir.size(), FTargetDir) != 0) return false;
    // Splits on "/" and checks each part; the loop runs to i == rest.size() so a trailing part is
    // checked too. "/a/../b" yields "", "a", "..", "b" and is refused; empty parts pass.
    const std::u16string rest = local.substr(FTargetDir.size());
    std::size_t i = 0;
    while (i <= rest.size()) {
        auto slash = rest.find(u'/', i);
        if (slash == std::u16string::npos) slash = rest.size();
        const std::u16string part = rest.substr(i, slash - i);
        if (part == u"." || part == u".." || part.find(u'\0') != std::u16string::npos) return false;
        i = slash + 1;
    }
    std::error_code ec;
    // weakly_canonical resolves the links that exist, so a local link inside the target that
    // points elsewhere shows up in the comparison.
    const fs::path base = fs::weakly_canonical(ToLocalPath(FTargetDir), ec);
    if (ec) return false;
    const fs::path parent = fs::weakly_canonical(ToLocalPath(local).parent_path(), ec);
    if (ec) return false;
    // A parent equal to base gives ".", which passes; a path leaving base starts with "..".
    const auto rel = parent.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

bool TFtpFileDownloader::Download(IFtpFileCollector& collector) {
    FStats = {};
    if (!FConnection) return false;
    // The remote working folder; only paths below it have a local place.
    const std::u16string root = FConnection->CurrentDir();
    SortPaths(collector.Directories());
    bool all = true;
    // The local path of a remote one below the working folder, or nothing
    // (logged) when it would land outside the target folder.
    auto localFor = [&](const std::u16string& r, bool folder) -> std::optional<std::u16string> {
        // The character after root must be "/": with root "/pub", "/pub/a" passes but "/pubx/a" is
        // refused.
        const bool underRoot =
            root == u"/" || (r.size() > root.size() && r.compare(0, root.size(), root) == 0 && r[root.size()] == u'/');
        // With root "/pub", "/pub/a/b" becomes TargetDir + "/a/b"; with root "/" the whole remote
        // path is appended.
        const std::u16string l = FTargetDir + (root == u"/" ? r : r.substr(std::min(root.size(), r.size())));
        // Appending "/x" makes Inside check the folder itself as the parent.
        if (underRoot && Inside(folder ? l + u"/x" : l)) return l;  // a folder is checked by a name inside it
        Log(logWarn, FormatText(Tr("Refusing \"%s\": it would be written outside the target folder"), {r}));
        all = false;
        ++FStats.Failed;
        return std::nullopt;
    };
    for (const auto& f : collector.Directories()) {
        const auto l = localFor(f, true);
        if (!l) continue;
        LogFmt("Create directory \"%s\"", {*l});
        std::error_code ec;
        // create_directory makes one level, so the order of Directories() matters; a folder
        // already there (seen without following links) is not an error.
        if (fs::create_directory(ToLocalPath(*l), ec) && !ec)
            Log(logInfo, *l);
        else if (!fs::is_directory(fs::symlink_status(ToLocalPath(*l), ec)))  // there already is fine
            LogError("Failed to create directory \"%s\"", {*l});
    }
    const auto& files = collector.Files();
    FilesMaximum(static_cast<int64_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Only files are left, so the count is the files from this one on.
        if (Cancelled(files.size() - i)) return false;
        const std::u16string& r = files[i];
        const auto l = localFor(r, false);
        if (!l) continue;
        std::error_code ec;
        const fs::path local = ToLocalPath(*l);
        // symlink_status counts a local link, even a dangling one, as existing.
        bool existed = fs::exists(fs::symlink_status(local, ec));
        const TRemoteFacts* facts = collector.Facts(r);
        bool ok;
        // Only a regular file is refetched, never a local link, and only when the listing gave
        // facts.
        if (existed && Update && facts && fs::is_regular_file(fs::symlink_status(local, ec)) &&
            Differs(local, *facts)) {
            LogFmt("Updating \"%s\" (changed on the server)", {*l});
            ok = FConnection->Fetch(r, *l);
            // A refetched file is counted as done and takes the remote time, like a new one.
            existed = false;
        } else {
            ok = FConnection->Get(r, *l);
        }
        if (!ok) {
            LogError("Failed to get %s", {r});
            ++FStats.Failed;
            all = false;
            // With 10 files failing at i = 3 and no connection, 6 more are counted failed and the
            // batch ends.
            if (!FConnection->Connected()) {
                const auto rest = static_cast<int64_t>(files.size() - i - 1);
                if (rest > 0) LogError("Connection lost: %s files not fetched", {FromNativeName(std::to_string(rest))});
                FStats.Failed += rest;
                return false;
            }
            continue;
        }
        // Only freshly written files take the remote time; a kept file keeps its own.
        if (!existed && facts) SetLocalModified(local, facts->Modified);
        if (existed) {
            ++FStats.Skipped;
        } else {
            ++FStats.Done;
            const auto size = fs::file_size(ToLocalPath(*l), ec);
            if (!ec) FStats.Bytes += static_cast<int64_t>(size);
        }
        // The position moves only after a file succeeds or is kept.
        FilesPosition(static_cast<int64_t>(i + 1));
    }
    if (all) LogFmt("Ready", {});
    return all;
}

}  // namespace kl
