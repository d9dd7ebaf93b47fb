/*
 * Holds what the batch transporters share: log lines routed through the connection's logger, the
 * whole-batch progress indicator and cancellation. Formatting helpers translate a format and fill
 * its arguments before logging, and Cancelled both reports and counts the unfinished items.
 */
#include "ftp/batch/FtpFileTransporter.h"

#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"

namespace kl {

void TFtpFileTransporter::Log(int level, const std::u16string& text) const {
    // Without a connection, or when it has no logger, lines are dropped.
    if (!FConnection) return;
    if (TLogger* logger = FConnection->GetLogger()) logger->Log(static_cast<TLogLevel>(level), text);
}

void TFtpFileTransporter::LogFmt(const char* format, std::initializer_list<std::u16string_view> args) const {
    Log(logInfo, FormatText(Tr(format), args));
}

void TFtpFileTransporter::LogError(const char* format, std::initializer_list<std::u16string_view> args) const {
    Log(logError, FormatText(Tr(format), args));
}

void TFtpFileTransporter::FilesMaximum(int64_t n) const {
    // Without an indicator progress is not reported; with one, it is restarted at each new
    // maximum.
    if (!FFilesProgress) return;
    FFilesProgress->SetMaximum(n);
    FFilesProgress->Start();
}

void TFtpFileTransporter::FilesPosition(int64_t i) const {
    if (FFilesProgress) FFilesProgress->SetPosition(i);
}

bool TFtpFileTransporter::Cancelled(std::size_t rest) {
    // An empty IsCancelled means the batch is never cancelled.
    if (!IsCancelled || !IsCancelled()) return false;
    LogError("Cancelled: %s items not done", {FromNativeName(std::to_string(rest))});
    // The undone items join Failed, so Done + Failed + Skipped can still cover the batch.
    FStats.Failed += static_cast<int64_t>(rest);
    return true;
}

}  // namespace kl
