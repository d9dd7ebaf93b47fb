// loomz-ftp's session: one connection that runs one command (put, get, ls
// or rm) with the library's batch machinery, and the tool's progress line.
#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ftp/FtpConnection.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTransferProgress.h"
#include "ftp/batch/FtpFileCollector.h"
#include "ftp/batch/FtpFileDeleter.h"
#include "ftp/batch/FtpFileDownloader.h"
#include "ftp/batch/FtpFileUploader.h"
#include "ftp/client/FtpClient.h"
#include "ftp/tools/LoomzFtpOptions.h"

namespace kl::loomzftp {

// Log lines and the progress line go to `err`, listings to `out`. The
// progress line (rewritten in place) only when `progressLine`.
class Session {
public:
    Session(const Options& o, std::ostream& out, std::ostream& err, bool progressLine);
    ~Session() { ClearProgress(); }

    // Connects, changes to the remote folder, runs the command and
    // disconnects; returns the exit status (0 when everything went through).
    // Every command but ls ends with one summary line: files done, skipped,
    // failed, bytes and time.
    int Run();

private:
    // The command itself, without the summary line.
    int RunCommand();
    int Put();
    // Sorts the given names into folders and files by the remote listing.
    bool Classify(const std::vector<std::string>& names, std::u16string& dirs, std::u16string& files, int32_t& kb);
    bool Collect(TFtpFileCollector& collector, const std::vector<std::string>& names);
    int Get();
    int Remove();
    // mirror: makes the remote folder hold the local folder's contents
    // (LoomzFtpMirror.cpp).
    int Mirror();
    int List();
    void ShowProgress(const TTransferStatus& s);
    void ClearProgress();

    const Options& FOptions;
    std::ostream& FOut;
    std::ostream& FErr;
    bool FProgressLine;
    bool FProgressShown = false;
    int64_t FFailedFolders = 0;
    TBatchStats FMirrorStats;
    std::mutex FLogMutex;  // log lines come from the mirror's transfer threads too  // remote folders a collection
                           // could not enter
    TLogger FLogger;
    TFtpClient FClient;
    std::shared_ptr<TFtpConnection> FConn = std::make_shared<TFtpConnection>();
    std::shared_ptr<TProgressIndicator> FFileProgress = std::make_shared<TProgressIndicator>();
    std::shared_ptr<TProgressIndicator> FFilesProgress = std::make_shared<TProgressIndicator>();
    TFtpFileUploader FUploader;
    TFtpFileDownloader FDownloader;
    TFtpFileDeleter FDeleter;
};

}  // namespace kl::loomzftp
