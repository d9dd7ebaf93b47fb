/*
 * Runs one loomz-ftp command over a single FTP connection. The constructor copies the options into
 * the client and the connection. It also wires the uploader, downloader and deleter to that shared
 * connection and to two progress indicators, one for the current file and one for the batch. The
 * client's work callbacks feed the file indicator, whose status redraws a progress line on err.
 * Log lines take a mutex and erase that line first. Run times RunCommand, which connects,
 * dispatches to one command method and disconnects, then prints the batch counts.
 */
#include "ftp/tools/LoomzFtpSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "ftp/FtpExtraFileData.h"
#include "ftp/NativeNames.h"

namespace kl::loomzftp {
namespace {

// The progress line: "50% at 12.5 KB/sec. (remaining time: 0:00:02)".
std::string FormatStatus(const TTransferStatus& s) {
    std::ostringstream line;
    // RemainingTime counts days, so it is multiplied by 86400 and rounded to whole seconds. For
    // example, 0.0000231 days is 1.996 s, which rounds to 2 and shows as 0:00:02. A RateKBps of
    // 125000 prints as 12.5.
    const int secs = static_cast<int>(s.RemainingTime * 86400.0 + 0.5);
    line << s.Percent << "% at " << std::fixed << std::setprecision(1) << double(s.RateKBps) / 10000.0
         << " KB/sec. (remaining time: " << secs / 3600 << ':' << std::setw(2) << std::setfill('0') << (secs / 60) % 60
         << ':' << std::setw(2) << secs % 60 << ')';
    return line.str();
}

// A failure as the user should read it: the server's reply quoted, or the
// local reason.
std::string Describe(const std::exception& e) {
    // A server reply shows its code and trimmed text in quotes, such as "550 ...". Any other
    // exception gives its own message.
    if (const auto* reply = dynamic_cast<const EFtpReplyError*>(&e))
        return "\"" + std::to_string(reply->Code) + " " + std::string(Trim(reply->what())) + "\"";
    return e.what();
}

}  // namespace

Session::Session(const Options& o, std::ostream& out, std::ostream& err, bool progressLine)
    // mirror's transfers run on several threads: no progress line there
    : FOptions(o), FOut(out), FErr(err), FProgressLine(progressLine && o.Command != "mirror"), FLogger(this) {
    FLogger.LogLevel = o.Verbose ? logDebug : logInfo;
    // Every log line takes FLogMutex and erases the progress line first, so a message never
    // follows a half-drawn status. Warnings and errors get a prefix; info and debug lines get
    // none.
    FLogger.OnLog = [this](const void*, TLogLevel level, const std::u16string& msg) {
        const std::lock_guard<std::mutex> lock(FLogMutex);
        ClearProgress();
        const char* prefix = level >= logError ? "error: " : level == logWarn ? "warning: " : "";
        FErr << prefix << Utf16ToUtf8(msg) << '\n' << std::flush;
    };
    FClient.Host = o.Host;
    FClient.Port = o.Port;
    FClient.Username = o.User;
    FClient.Password = o.Password;
    FClient.Passive = !o.Active;
    FClient.Tls.Enabled = o.Tls;
    FClient.Tls.PinnedFingerprint = o.Fingerprint;
    FClient.ReadTimeoutMs = o.TimeoutSeconds * 1000;
    // The connect timeout is the read timeout capped at 30 s. --timeout 60 gives 60000 ms for
    // reads and 30000 ms for connecting, while --timeout 10 gives 10000 ms for both.
    FClient.ConnectTimeoutMs = std::min(o.TimeoutSeconds, 30) * 1000;
    FConn->SetFtp(&FClient);
    FConn->SetLogger(&FLogger);
    FConn->SetUseTempName(!o.NoTemp);
    // A site's hidden entries (.well-known/, .htaccess) are part of it.
    FUploader.SkipHiddenFolders = FUploader.SkipHiddenFiles = o.NoHidden;
    // Only "off" and "require" are mapped explicitly, and anything else becomes auto. ParseArgs
    // lets through only auto, off and require.
    FConn->SetVerifyMode(o.Verify == "off"       ? TVerifyMode::vmOff
                         : o.Verify == "require" ? TVerifyMode::vmRequire
                                                 : TVerifyMode::vmAuto);
    // All three transporters share the one connection and both indicators, so ShowProgress reads
    // the same indicators whichever command runs.
    for (auto* t : std::initializer_list<TFtpFileTransporter*>{&FUploader, &FDownloader, &FDeleter}) {
        t->SetConnection(FConn);
        t->SetFileProgress(FFileProgress);
        t->SetFilesProgress(FFilesProgress);
    }
    // Work notifications drive the per-file progress as the GUI does.
    FClient.OnWorkBegin = [this](TWorkMode mode, int64_t expected) {
        // The expected size becomes the maximum for every write, but for a read only when it is
        // positive. A download of unknown size keeps the previous maximum.
        if (mode == TWorkMode::wmWrite || expected > 0) FFileProgress->SetMaximum(expected);
        FFileProgress->Start();
    };
    FClient.OnWork = [this](TWorkMode, int64_t count) {
        FFileProgress->SetPosition(count);
        TTransferStatus s;
        FFileProgress->GetStatus(count, s);
        // Redraws only when GetStatus marks the status as changed.
        if (s.Changed) ShowProgress(s);
    };
    // Moves the position to the maximum so the finished file shows as complete.
    FClient.OnWorkEnd = [this](TWorkMode) { FFileProgress->SetPosition(FFileProgress->GetMaximum()); };
}

int Session::Run() {
    const auto started = std::chrono::steady_clock::now();
    const int status = RunCommand();
    // ls prints no summary. The other commands take their counts from the transporter they used,
    // and mirror uses FMirrorStats.
    if (FOptions.Command != "ls") {
        const TBatchStats& s = FOptions.Command == "put"      ? FUploader.Stats()
                               : FOptions.Command == "mirror" ? FMirrorStats
                               : FOptions.Command == "get"    ? FDownloader.Stats()
                                                              : FDeleter.Stats();
        const char* verb = FOptions.Command == "get" ? "received" : FOptions.Command == "rm" ? "deleted" : "sent";
        std::ostringstream line;
        // Folders a collection could not enter add to the failed count. For example, 2 failed
        // files and 1 such folder show "3 failed".
        line << s.Done << " files " << verb << ", " << s.Skipped << " skipped, " << s.Failed + FFailedFolders
             << " failed, " << s.Bytes << " bytes, " << std::fixed << std::setprecision(1)
             << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s";
        // Erases the progress line so the summary starts on a clean line.
        ClearProgress();
        FErr << line.str() << '\n' << std::flush;
    }
    return status;
}

int Session::RunCommand() {
    FLogger.Info(Utf8ToUtf16("Connecting to " + FOptions.Host + ":" + std::to_string(FOptions.Port) + " as " +
                             (FOptions.User.empty() ? std::string("anonymous") : FOptions.User)));
    // When connecting fails, no command runs and Disconnect is not called.
    if (!FConn->Connect(u"")) {
        FLogger.Error(Utf8ToUtf16("Could not connect to " + FOptions.Host));
        return 1;
    }
    int status = 1;
    if (FOptions.Command == "mirror") {
        status = Mirror();
    } else if (!FConn->ChangeDir(FromNativeName(FOptions.RemoteDir))) {
        FLogger.Error(FromNativeName("Cannot change to the remote folder " + FOptions.RemoteDir));
    } else {
        if (FOptions.Command == "put")
            status = Put();
        else if (FOptions.Command == "get")
            status = Get();
        else if (FOptions.Command == "ls")
            status = List();
        else
            status = Remove();
    }
    // Runs on every path after a successful connect, whatever the status.
    ClearProgress();
    FConn->Disconnect();
    return status;
}

int Session::Put() {
    std::u16string paths;
    // The uploader takes its paths as one newline-separated string.
    for (const auto& p : FOptions.Rest) paths += FromNativeName(p) + u"\n";
    return FUploader.Upload(paths) ? 0 : 1;
}

bool Session::Classify(const std::vector<std::string>& names, std::u16string& dirs, std::u16string& files,
                       int32_t& kb) {
    try {
        // Reads one listing of the current folder and matches each name exactly against its
        // entries. A missing name is logged and makes the result false, but the other names still
        // go through.
        FClient.List();
    } catch (const std::exception& e) {
        FLogger.Error(FromNativeName("Cannot list the remote folder: " + Describe(e)));
        return false;
    }
    bool all = true;
    for (const auto& name : names) {
        bool found = false;
        for (const auto& entry : FClient.ListResult()) {
            if (entry.FileName != name) continue;
            const auto data = TExtraFileData::FromListEntry(entry);
            (data->IsDirectory ? dirs : files) += data->Name + u"\n";
            // Only files add to kb, which Collect hands on through SetTotalKB.
            if (!data->IsDirectory) kb += static_cast<int32_t>(data->SizeKB());
            found = true;
            break;
        }
        if (!found) {
            FLogger.Error(FromNativeName("No such remote file or folder: " + name));
            all = false;
        }
    }
    return all;
}

bool Session::Collect(TFtpFileCollector& collector, const std::vector<std::string>& names) {
    std::u16string dirs, files;
    int32_t kb = 0;
    bool all = Classify(names, dirs, files, kb);
    collector.SetFtp(&FClient);
    collector.SetLogger(&FLogger);
    collector.SetTotalKB(kb);
    collector.FactsForSelectedFiles = FOptions.Update;
    try {
        // Runs even when Classify missed some names, so whatever was found is still collected. The
        // false result carries through to the exit status.
        collector.Collect(dirs, files);
    } catch (const std::exception& e) {
        FLogger.Error(FromNativeName("Cannot collect the remote files: " + Describe(e)));
        return false;
    }
    // Counted for Run's summary, and they make the result false.
    FFailedFolders += static_cast<int64_t>(collector.FailedDirectories().size());
    if (!collector.FailedDirectories().empty()) all = false;
    FLogger.Info(Utf8ToUtf16(std::to_string(collector.Files().size()) + " files, " +
                             std::to_string(collector.Directories().size()) + " folders, " +
                             std::to_string(collector.GetTotalKB()) + " KB"));
    return all;
}

int Session::Get() {
    // Rest[0] is TARGET_DIR, and ParseArgs guarantees at least one name after it.
    // create_directories also succeeds when the folder already exists.
    const std::string target = FOptions.Rest[0];
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (ec) {
        FLogger.Error(Utf8ToUtf16("Cannot create \"" + target + "\": " + ec.message()));
        return 1;
    }
    TFtpFileCollector collector;
    const bool found = Collect(collector, {FOptions.Rest.begin() + 1, FOptions.Rest.end()});
    // With nothing to fetch, the exit status is 0 only when every name was found. A get of only
    // missing names creates just the target folder and exits 1.
    if (collector.Files().empty() && collector.Directories().empty()) return found ? 0 : 1;
    std::u16string dir = FromNativeName(target);
    while (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
    FDownloader.SetTargetDir(dir);
    FDownloader.Update = FOptions.Update;
    const bool ok = FDownloader.Download(collector);
    // Exit 0 only when the download succeeded and every name was found. A missing name does not
    // stop the others from downloading.
    return ok && found ? 0 : 1;
}

int Session::Remove() {
    TFtpFileCollector collector;
    const bool found = Collect(collector, FOptions.Rest);
    // Deletes whatever was collected, whether or not every name was found. The exit status is 0
    // only when both steps succeeded.
    const bool ok = FDeleter.Delete(collector);
    return ok && found ? 0 : 1;
}

int Session::List() {
    try {
        FClient.List();
    } catch (const std::exception& e) {
        FLogger.Error(FromNativeName("Cannot list the remote folder: " + Describe(e)));
        return 1;
    }
    for (const auto& e : FClient.ListResult()) {
        if (e.FileName == "." || e.FileName == "..") continue;  // "LIST -a" shows them on some servers
        const char kind = e.ItemType == TFtpItemKind::ditDirectory         ? 'd'
                          : e.ItemType == TFtpItemKind::ditFile            ? '-'
                          : e.ItemType == TFtpItemKind::ditSymbolicLink    ? 'l'
                          : e.ItemType == TFtpItemKind::ditSymbolicLinkDir ? 'L'
                                                                           : '?';
        // Sixteen blanks, the width of "YYYY-MM-DD HH:MM", keep the columns aligned when the date
        // is unknown (0).
        char date[32] = "                ";
        if (e.ModifiedDate != 0) {
            const auto p = DecodeDateTime(e.ModifiedDate);
            std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d", p.year, p.month, p.day, p.hour, p.minute);
        }
        // The size is right-aligned in 12 columns, or shown as "-" when the server gave none.
        FOut << kind << ' ' << std::setw(12) << std::setfill(' ') << (e.SizeAvail ? std::to_string(e.Size) : "-") << ' '
             << date << ' ' << e.FileName;
        if (!e.LinkTarget.empty()) FOut << " -> " << e.LinkTarget;
        FOut << '\n';
    }
    return 0;
}

void Session::ShowProgress(const TTransferStatus& s) {
    if (!FProgressLine) return;
    const int64_t total = FFilesProgress->GetMaximum();
    // "\r" returns to column 0 and ESC [K erases to the end of the line, so the new status
    // overwrites the old one.
    FErr << "\r\033[K";
    // The file counter is the position plus one, capped at the total. With 3 files and position 3
    // it shows 3/3, not 4/3.
    if (total > 0) FErr << "[file " << std::min(FFilesProgress->GetPosition() + 1, total) << '/' << total << "] ";
    FErr << FormatStatus(s) << std::flush;
    FProgressShown = true;
}

void Session::ClearProgress() {
    // FProgressShown is set only by ShowProgress, so when the progress line is off, err never gets
    // escape codes.
    if (!FProgressShown) return;
    FErr << "\r\033[K" << std::flush;
    FProgressShown = false;
}

}  // namespace kl::loomzftp
