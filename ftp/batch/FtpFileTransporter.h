// TFtpFileTransporter: what the batch transporters share, their connection,
// their two progress indicators and their log lines.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "ftp/FtpInterfaces.h"

namespace kl {

class TFtpFileTransporter : public virtual IFtpFileTransporter {
public:
    [[nodiscard]] std::shared_ptr<IFtpConnection> GetConnection() const override { return FConnection; }
    void SetConnection(std::shared_ptr<IFtpConnection> c) override { FConnection = std::move(c); }
    [[nodiscard]] std::shared_ptr<IProgressIndicator> GetFileProgress() const override { return FFileProgress; }
    void SetFileProgress(std::shared_ptr<IProgressIndicator> p) override { FFileProgress = std::move(p); }
    [[nodiscard]] std::shared_ptr<IProgressIndicator> GetFilesProgress() const override { return FFilesProgress; }
    void SetFilesProgress(std::shared_ptr<IProgressIndicator> p) override { FFilesProgress = std::move(p); }

    // What the last batch did (reset when a batch starts).
    [[nodiscard]] const TBatchStats& Stats() const { return FStats; }

    // Asked before each file and folder; true ends the batch as failed (the
    // owner's Cancel button; the running transfer is the client's to end).
    std::function<bool()> IsCancelled;

protected:
    // Translates `format`, fills "%s"/"%0:s" and logs at Info.
    void LogFmt(const char* format, std::initializer_list<std::u16string_view> args) const;
    // Logs through the connection's logger, when there is one.
    void Log(int level, const std::u16string& text) const;
    // Translates `format`, fills it and logs it as an error.
    void LogError(const char* format, std::initializer_list<std::u16string_view> args) const;
    // The whole batch's progress: `n` files from now on, `i` of them done.
    void FilesMaximum(int64_t n) const;
    void FilesPosition(int64_t i) const;
    // Whether the owner cancelled; if so, logs that `rest` items stay
    // undone and counts them as failed.
    bool Cancelled(std::size_t rest);

    std::shared_ptr<IFtpConnection> FConnection;
    std::shared_ptr<IProgressIndicator> FFileProgress, FFilesProgress;
    TBatchStats FStats;
};

}  // namespace kl
