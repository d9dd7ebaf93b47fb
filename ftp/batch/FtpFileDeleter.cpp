#include "ftp/batch/FtpFileDeleter.h"

#include <chrono>
#include <thread>

#include "ftp/FtpSimpleLogger.h"
#include "ftp/batch/PathList.h"

namespace kl {

bool TFtpFileDeleter::Delete(IFtpFileCollector& collector) {
    if (!FConnection) return false;
    bool all = true;
    for (const auto& r : collector.Files()) {
        Log(logDebug, u"Delete " + r);
        if (!FConnection->Delete(r)) {
            LogFmt("\"%s\" not deleted", {r});
            all = false;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    auto& dirs = collector.Directories();
    SortPaths(dirs);
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
        Log(logDebug, u"Delete " + *it);
        if (!FConnection->RemoveDir(*it)) {
            LogFmt("\"%s\" not deleted, aborted", {*it});
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    }
    return all;
}

}  // namespace kl
