#include "ftp/batch/FtpFileTransporter.h"

#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"

namespace kl {

void TFtpFileTransporter::Log(int level, const std::u16string& text) const {
    if (!connection_) return;
    if (TLogger* logger = connection_->GetLogger()) logger->Log(static_cast<TLogLevel>(level), text);
}

void TFtpFileTransporter::LogFmt(const char* format, std::initializer_list<std::u16string_view> args) const {
    Log(logInfo, FormatText(Tr(format), args));
}

void TFtpFileTransporter::FilesMaximum(int64_t n) const {
    if (!filesProgress_) return;
    filesProgress_->SetMaximum(n);
    filesProgress_->Start();
}

void TFtpFileTransporter::FilesPosition(int64_t i) const {
    if (filesProgress_) filesProgress_->SetPosition(i);
}

}  // namespace kl
