// The contracts the FTP library's pieces exchange: the connection, the
// progress indicator, the collector and the three batch transporters.
// Everything is shared through std::shared_ptr; nothing here needs Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kl {

class TFtpClient;
class TLogger;

// Progress notification: (Sender = the indicator, Position, Maximum).
using TFtpProgressEvent = std::function<void(const void* sender, int64_t position, int64_t maximum)>;

// What IProgressIndicator::GetStatus fills.
struct TTransferStatus {
    int32_t Percent = 0;       // done, in percent, rounded up
    int64_t RateKBps = 0;      // KB per second in ten-thousandths (fixed point, 4 decimals)
    double RemainingTime = 0;  // days
    bool Changed = false;      // Percent > 0 and differs from the previous GetStatus
};

// One FTP session as the library uses it. Every operation returns false (or
// an empty result) and logs instead of throwing.
class IFtpConnection {
public:
    virtual ~IFtpConnection() = default;
    // The client is not owned and must outlive its use here; nullptr detaches.
    virtual void SetFtp(TFtpClient* client) = 0;
    [[nodiscard]] virtual TFtpClient* GetFtp() const = 0;
    [[nodiscard]] virtual TLogger* GetLogger() const = 0;
    virtual void SetLogger(TLogger* logger) = 0;  // not owned
    virtual void SetUseUTF8(bool value) = 0;
    [[nodiscard]] virtual bool GetUseUTF8() const = 0;
    virtual bool Connect(const std::u16string& initialDir) = 0;
    [[nodiscard]] virtual bool Connected() = 0;
    virtual void Disconnect() = 0;
    [[nodiscard]] virtual bool SupportsVerification() = 0;
    virtual bool ChangeDir(const std::u16string& dir) = 0;
    [[nodiscard]] virtual std::u16string CurrentDir() = 0;
    virtual void Abort() = 0;
    virtual bool Put(const std::u16string& localFile, const std::u16string& remoteFile) = 0;
    virtual bool Get(const std::u16string& remoteFile, const std::u16string& localFile) = 0;
    virtual bool Delete(const std::u16string& remoteFile) = 0;
    virtual bool MakeDir(const std::u16string& dir) = 0;
    virtual bool RemoveDir(const std::u16string& dir) = 0;
    virtual bool Rename(const std::u16string& oldName, const std::u16string& newName) = 0;
    virtual void LogLastReply() = 0;
    // Makes the folder, or finds it there already (a refused MKD for a folder
    // that can be entered is no failure). False, with the server's refusal
    // logged as an error, only for a folder that can neither be made nor
    // entered. The working folder stays where it was.
    virtual bool EnsureDir(const std::u16string& dir) = 0;
    // Downloads like Get, but over an existing local file, which is replaced
    // only once the whole new one has arrived.
    virtual bool Fetch(const std::u16string& remoteFile, const std::u16string& localFile) = 0;
};

class IProgressIndicator {
public:
    virtual ~IProgressIndicator() = default;
    virtual void SetPosition(int64_t value) = 0;
    virtual void SetMaximum(int64_t value) = 0;
    [[nodiscard]] virtual int64_t GetMaximum() const = 0;
    virtual void SetOnProgress(TFtpProgressEvent handler) = 0;
    [[nodiscard]] virtual const TFtpProgressEvent& GetOnProgress() const = 0;
    virtual void Reset() = 0;
    virtual void Start() = 0;
    virtual void GetStatus(int64_t position, TTransferStatus& status) = 0;
};

// What a listing told about one remote file.
struct TRemoteFacts {
    int64_t Size = -1;    // -1 when unknown
    double Modified = 0;  // days since 1899-12-30 as the server tells it; 0 when unknown
};

// Expands a selection of remote files and folders into every remote file
// and folder below it (absolute paths).
class IFtpFileCollector {
public:
    virtual ~IFtpFileCollector() = default;
    [[nodiscard]] virtual TFtpClient* GetFtp() const = 0;
    virtual void SetFtp(TFtpClient* client) = 0;
    // 64-bit: a 2 TB selection overflows 32 bits of KB.
    [[nodiscard]] virtual int64_t GetTotalKB() const = 0;
    virtual void SetTotalKB(int64_t value) = 0;
    [[nodiscard]] virtual std::vector<std::u16string>& Directories() = 0;
    [[nodiscard]] virtual std::vector<std::u16string>& Files() = 0;
    // `dirs` and `files`: one name per line, relative to the working folder.
    virtual void Collect(const std::u16string& dirs, const std::u16string& files) = 0;
    // Size and time of a collected file, when the server told them.
    [[nodiscard]] virtual const TRemoteFacts* Facts(const std::u16string& /*path*/) const { return nullptr; }
};

class IFtpFileTransporter {
public:
    virtual ~IFtpFileTransporter() = default;
    [[nodiscard]] virtual std::shared_ptr<IFtpConnection> GetConnection() const = 0;
    virtual void SetConnection(std::shared_ptr<IFtpConnection> connection) = 0;
    [[nodiscard]] virtual std::shared_ptr<IProgressIndicator> GetFileProgress() const = 0;
    virtual void SetFileProgress(std::shared_ptr<IProgressIndicator> progress) = 0;
    [[nodiscard]] virtual std::shared_ptr<IProgressIndicator> GetFilesProgress() const = 0;
    virtual void SetFilesProgress(std::shared_ptr<IProgressIndicator> progress) = 0;
};

// What one batch did, for a summary line.
struct TBatchStats {
    int64_t Done = 0;     // files sent, fetched or deleted
    int64_t Skipped = 0;  // files and folders left out on purpose
    int64_t Failed = 0;   // files and folders that failed
    int64_t Bytes = 0;    // bytes of the files done
};

class IFtpFileUploader : public virtual IFtpFileTransporter {
public:
    // `paths`: local files and folders, one per line. Returns true when every
    // file went up (callers may ignore it; the log tells the same). A file
    // that fails does not stop the batch; the failures are counted.
    virtual bool Upload(const std::u16string& paths) = 0;
};

class IFtpFileDownloader : public virtual IFtpFileTransporter {
public:
    // Returns true when every collected file arrived or already existed.
    // A file or folder that fails does not stop the batch; the failures are
    // counted.
    virtual bool Download(IFtpFileCollector& collector) = 0;
    [[nodiscard]] virtual std::u16string GetTargetDir() const = 0;
    virtual void SetTargetDir(const std::u16string& dir) = 0;
};

class IFtpFileDeleter : public virtual IFtpFileTransporter {
public:
    // Returns true when every file and folder went.
    virtual bool Delete(IFtpFileCollector& collector) = 0;
};

}  // namespace kl
