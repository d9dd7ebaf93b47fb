/*
 * Removes a collected batch from the server in two passes: every collected file, then the
 * collected folders in reverse of their sorted order. A file that stays is counted as failed and
 * the pass goes on; a folder that stays ends the batch at once. Cancellation is asked before each
 * item.
 */
#include "ftp/batch/FtpFileDeleter.h"

#include <chrono>
#include <thread>

#include "ftp/FtpSimpleLogger.h"
#include "ftp/batch/PathList.h"

namespace kl {

bool TFtpFileDeleter::Delete(IFtpFileCollector& collector) {
    FStats = {};
    if (!FConnection) return false;
    bool all = true;
    const auto& files = collector.Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Every folder is still to go, so with 3 files, i = 1 and 2 folders, 4 items are reported
        // undone.
        if (Cancelled(files.size() - i + collector.Directories().size())) return false;
        const auto& r = files[i];
        Log(logDebug, u"Delete " + r);
        if (!FConnection->Delete(r)) {
            LogError("\"%s\" not deleted", {r});
            all = false;
            ++FStats.Failed;
        } else {
            ++FStats.Done;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    auto& dirs = collector.Directories();
    // RemoveDir is tried from the end of the sorted list backwards; a folder still holding entries
    // would be refused and end the batch.
    SortPaths(dirs);
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
        // rend() - it counts this folder and every one before it in the sorted list.
        if (Cancelled(static_cast<std::size_t>(dirs.rend() - it))) return false;
        Log(logDebug, u"Delete " + *it);
        if (!FConnection->RemoveDir(*it)) {
            LogError("\"%s\" not deleted, aborted", {*it});
            ++FStats.Failed;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    }
    return all;
}

}  // namespace kl
