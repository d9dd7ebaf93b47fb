#include "ftp/tools/LoomzFtpSession.h"

#include "common/Cp1252.h"
#include "ftp/FtpExtraFileData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>

namespace kl::loomzftp {
namespace {

// The progress line: "50% at 12.5 KB/sec. (remaining time: 0:00:02)".
std::string FormatStatus(const TTransferStatus& s) {
    std::ostringstream line;
    const int secs = static_cast<int>(s.RemainingTime * 86400.0 + 0.5);
    line << s.Percent << "% at " << std::fixed << std::setprecision(1) << double(s.RateKBps) / 10000.0
         << " KB/sec. (remaining time: " << secs / 3600 << ':' << std::setw(2) << std::setfill('0')
         << (secs / 60) % 60 << ':' << std::setw(2) << secs % 60 << ')';
    return line.str();
}

}  // namespace

Session::Session(const Options& o, std::ostream& out, std::ostream& err, bool progressLine)
    : o_(o), out_(out), err_(err), progressLine_(progressLine), logger_(this) {
    logger_.LogLevel = o.verbose ? logDebug : logInfo;
    logger_.OnLog = [this](const void*, TLogLevel level, const std::u16string& msg) {
        ClearProgress();
        const char* prefix = level >= logError ? "error: " : level == logWarn ? "warning: " : "";
        err_ << prefix << Utf16ToUtf8(msg) << '\n' << std::flush;
    };
    client_.Host = o.host;
    client_.Port = o.port;
    client_.Username = o.user;
    client_.Password = o.password;
    client_.Passive = !o.active;
    client_.ReadTimeoutMs = o.timeoutSeconds * 1000;
    client_.ConnectTimeoutMs = std::min(o.timeoutSeconds, 30) * 1000;
    conn_->SetFtp(&client_);
    conn_->SetLogger(&logger_);
    for (auto* t : std::initializer_list<TFtpFileTransporter*>{&uploader_, &downloader_, &deleter_}) {
        t->SetConnection(conn_);
        t->SetFileProgress(fileProgress_);
        t->SetFilesProgress(filesProgress_);
    }
    // Work notifications drive the per-file progress as the GUI does.
    client_.OnWorkBegin = [this](TWorkMode mode, int64_t expected) {
        if (mode == TWorkMode::wmWrite || expected > 0) fileProgress_->SetMaximum(expected);
        fileProgress_->Start();
    };
    client_.OnWork = [this](TWorkMode, int64_t count) {
        fileProgress_->SetPosition(count);
        TTransferStatus s;
        fileProgress_->GetStatus(count, s);
        if (s.Changed) ShowProgress(s);
    };
    client_.OnWorkEnd = [this](TWorkMode) { fileProgress_->SetPosition(fileProgress_->GetMaximum()); };
}

int Session::Run() {
    logger_.Info(Utf8ToUtf16("Connecting to " + o_.host + ":" + std::to_string(o_.port) + " as " +
                             (o_.user.empty() ? std::string("anonymous") : o_.user)));
    if (!conn_->Connect(u"")) {
        logger_.Error(Utf8ToUtf16("Could not connect to " + o_.host));
        return 1;
    }
    int status = 1;
    if (conn_->ChangeDir(Utf8ToUtf16(o_.remoteDir))) {
        if (o_.command == "put") status = Put();
        else if (o_.command == "get") status = Get();
        else if (o_.command == "ls") status = List();
        else status = Remove();
    }
    ClearProgress();
    conn_->Disconnect();
    return status;
}

int Session::Put() {
    std::u16string paths;
    for (const auto& p : o_.rest) paths += Utf8ToUtf16(p) + u"\n";
    return uploader_.Upload(paths) ? 0 : 1;
}

bool Session::Classify(const std::vector<std::string>& names, std::u16string& dirs, std::u16string& files,
                       int32_t& kb) {
    try {
        client_.List();
    } catch (const std::exception& e) {
        logger_.Error(Utf8ToUtf16(std::string("Cannot list the remote folder: ") + e.what()));
        return false;
    }
    bool all = true;
    for (const auto& name : names) {
        bool found = false;
        for (const auto& entry : client_.ListResult()) {
            if (entry.FileName != name) continue;
            const auto data = TExtraFileData::FromListEntry(entry);
            (data->IsDirectory ? dirs : files) += data->Name + u"\n";
            if (!data->IsDirectory) kb += static_cast<int32_t>(data->SizeKB());
            found = true;
            break;
        }
        if (!found) {
            logger_.Error(Utf8ToUtf16("No such remote file or folder: " + name));
            all = false;
        }
    }
    return all;
}

bool Session::Collect(TFtpFileCollector& collector, const std::vector<std::string>& names) {
    std::u16string dirs, files;
    int32_t kb = 0;
    const bool all = Classify(names, dirs, files, kb);
    collector.SetFtp(&client_);
    collector.SetLogger(&logger_);
    collector.SetTotalKB(kb);
    try {
        collector.Collect(dirs, files);
    } catch (const std::exception& e) {
        logger_.Error(Utf8ToUtf16(std::string("Cannot collect the remote files: ") + e.what()));
        conn_->LogLastReply();
        return false;
    }
    logger_.Info(Utf8ToUtf16(std::to_string(collector.Files().size()) + " files, " +
                             std::to_string(collector.Directories().size()) + " folders, " +
                             std::to_string(collector.GetTotalKB()) + " KB"));
    return all;
}

int Session::Get() {
    const std::string target = o_.rest[0];
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (ec) {
        logger_.Error(Utf8ToUtf16("Cannot create \"" + target + "\": " + ec.message()));
        return 1;
    }
    TFtpFileCollector collector;
    const bool found = Collect(collector, {o_.rest.begin() + 1, o_.rest.end()});
    if (collector.Files().empty() && collector.Directories().empty()) return found ? 0 : 1;
    std::u16string dir = Utf8ToUtf16(target);
    while (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
    downloader_.SetTargetDir(dir);
    const bool ok = downloader_.Download(collector);
    return ok && found ? 0 : 1;
}

int Session::Remove() {
    TFtpFileCollector collector;
    const bool found = Collect(collector, o_.rest);
    const bool ok = deleter_.Delete(collector);
    return ok && found ? 0 : 1;
}

int Session::List() {
    try {
        client_.List();
    } catch (const std::exception& e) {
        logger_.Error(Utf8ToUtf16(e.what()));
        conn_->LogLastReply();
        return 1;
    }
    for (const auto& e : client_.ListResult()) {
        const char kind = e.ItemType == TFtpItemKind::ditDirectory         ? 'd'
                          : e.ItemType == TFtpItemKind::ditFile            ? '-'
                          : e.ItemType == TFtpItemKind::ditSymbolicLink    ? 'l'
                          : e.ItemType == TFtpItemKind::ditSymbolicLinkDir ? 'L'
                                                                           : '?';
        char date[32] = "                ";
        if (e.ModifiedDate != 0) {
            const auto p = DecodeDateTime(e.ModifiedDate);
            std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d", p.year, p.month, p.day, p.hour,
                          p.minute);
        }
        out_ << kind << ' ' << std::setw(12) << std::setfill(' ') << (e.SizeAvail ? std::to_string(e.Size) : "-")
             << ' ' << date << ' ' << e.FileName;
        if (!e.LinkTarget.empty()) out_ << " -> " << e.LinkTarget;
        out_ << '\n';
    }
    return 0;
}

void Session::ShowProgress(const TTransferStatus& s) {
    if (!progressLine_) return;
    const int64_t total = filesProgress_->GetMaximum();
    err_ << "\r\033[K";
    if (total > 0) err_ << "[file " << std::min(filesProgress_->GetPosition() + 1, total) << '/' << total << "] ";
    err_ << FormatStatus(s) << std::flush;
    progressShown_ = true;
}

void Session::ClearProgress() {
    if (!progressShown_) return;
    err_ << "\r\033[K" << std::flush;
    progressShown_ = false;
}

}  // namespace kl::loomzftp
