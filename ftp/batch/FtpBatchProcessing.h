// Batch machinery: the collector that expands a remote selection, and the
// transporters that download, upload or delete whole batches.
#pragma once

#include "ftp/FtpInterfaces.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kl {

// Case-insensitive ascending order of remote paths (a folder comes before
// the folders inside it).
void SortPaths(std::vector<std::u16string>& paths);

// Splits text at CR LF, LF or CR; empty lines are dropped.
[[nodiscard]] std::vector<std::u16string> SplitLines16(const std::u16string& text);

// Expands a selection into absolute remote paths, breadth-first. Talks to
// the client directly; its failures (a folder that cannot be entered or
// listed) reach the caller. Remote names holding "/" or NUL are refused, a
// folder already collected (a link cycle) is not walked again and the walk
// stops `MaxDepth` levels below the selection.
class TFtpFileCollector : public IFtpFileCollector {
public:
    static constexpr int kDefaultMaxDepth = 32;

    [[nodiscard]] TFtpClient* GetFtp() const override { return ftp_; }
    void SetFtp(TFtpClient* client) override { ftp_ = client; }
    [[nodiscard]] int32_t GetTotalKB() const override { return totalKB_; }
    void SetTotalKB(int32_t value) override { totalKB_ = value; }
    [[nodiscard]] std::vector<std::u16string>& Directories() override { return directories_; }
    [[nodiscard]] std::vector<std::u16string>& Files() override { return files_; }
    void Collect(const std::u16string& dirs, const std::u16string& files) override;

    // Receives the refusal lines (optional, not owned).
    void SetLogger(TLogger* logger) { logger_ = logger; }
    int MaxDepth = kDefaultMaxDepth;

private:
    struct QueuedDir {
        std::u16string path;
        int depth = 0;
        std::string unique;  // server's folder identity when it tells one
    };
    void AddFile(const std::u16string& name, const std::u16string& dir);
    void WalkFirstDirectory();
    void Warn(const std::u16string& text) const;

    TFtpClient* ftp_ = nullptr;
    TLogger* logger_ = nullptr;
    int32_t totalKB_ = 0;
    std::vector<std::u16string> directories_, files_;
    std::vector<QueuedDir> queue_;
    std::size_t queueHead_ = 0;
    std::set<std::string> seenUnique_;
};

class TFtpFileTransporter : public virtual IFtpFileTransporter {
public:
    [[nodiscard]] std::shared_ptr<IFtpConnection> GetConnection() const override { return connection_; }
    void SetConnection(std::shared_ptr<IFtpConnection> c) override { connection_ = std::move(c); }
    [[nodiscard]] std::shared_ptr<IProgressIndicator> GetFileProgress() const override { return fileProgress_; }
    void SetFileProgress(std::shared_ptr<IProgressIndicator> p) override { fileProgress_ = std::move(p); }
    [[nodiscard]] std::shared_ptr<IProgressIndicator> GetFilesProgress() const override { return filesProgress_; }
    void SetFilesProgress(std::shared_ptr<IProgressIndicator> p) override { filesProgress_ = std::move(p); }

protected:
    // Translates `format`, fills "%s"/"%0:s" and logs at Info.
    void LogFmt(const char* format, std::initializer_list<std::u16string_view> args) const;
    void Log(int level, const std::u16string& text) const;
    void FilesMaximum(int64_t n) const;
    void FilesPosition(int64_t i) const;

    std::shared_ptr<IFtpConnection> connection_;
    std::shared_ptr<IProgressIndicator> fileProgress_, filesProgress_;
};

// Files land below TargetDir only: a remote path that would resolve outside
// it (through "..", or a local link) is refused with a log line and skipped.
class TFtpFileDownloader : public TFtpFileTransporter, public IFtpFileDownloader {
public:
    bool Download(IFtpFileCollector& collector) override;
    [[nodiscard]] std::u16string GetTargetDir() const override { return targetDir_; }
    void SetTargetDir(const std::u16string& dir) override { targetDir_ = dir; }

private:
    [[nodiscard]] bool Inside(const std::u16string& local) const;
    std::u16string targetDir_;
};

class TFtpFileUploader : public TFtpFileTransporter, public IFtpFileUploader {
public:
    bool Upload(const std::u16string& paths) override;

    // What the last Upload planned: local paths, remote folders to create
    // (each ending in "/"), remote names (line i belongs to local path i).
    [[nodiscard]] const std::vector<std::u16string>& LocalFiles() const { return localFiles_; }
    [[nodiscard]] const std::vector<std::u16string>& RemoteDirs() const { return remoteDirs_; }
    [[nodiscard]] const std::vector<std::u16string>& RemoteNames() const { return remoteNames_; }

private:
    void AddLocal(std::u16string path);
    void AddFile(const std::u16string& path, const std::u16string& prefix);
    void WalkLocal(const std::u16string& dir, const std::u16string& prefix);
    bool CreateDirectories();
    bool UploadFiles();

    std::vector<std::u16string> localFiles_, remoteDirs_, remoteNames_;
    std::set<std::filesystem::path> walked_;
};

class TFtpFileDeleter : public TFtpFileTransporter, public IFtpFileDeleter {
public:
    bool Delete(IFtpFileCollector& collector) override;
    int PauseMs = 200;  // paces the requests to the server
};

}  // namespace kl
