#include "ftp/FtpConnection.h"

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "ftp/client/FtpClient.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"

#include <filesystem>

namespace kl {
namespace {

std::u16string ReplyLine(const TFtpReply& reply) {
    return Utf8ToUtf16(std::to_string(reply.Code) + " " + std::string(Trim(reply.Text)));
}

}  // namespace

void TFtpConnection::Info(const std::u16string& text) const {
    if (logger_) logger_->Info(text);
}

std::string TFtpConnection::DirName(const std::u16string& dir) const {
    // Both encodings are UTF-8 here; the switch stays for servers' sake
    // should the native side ever differ.
    return useUtf8_ ? Utf16ToUtf8(dir) : ToNativeName(dir);
}

bool TFtpConnection::Guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const EFtpReplyError&) {
        // the reply is the message
    } catch (const std::exception& e) {
        if (logger_) logger_->Error(Utf8ToUtf16(e.what()));
    }
    LogLastReply();
    return false;
}

bool TFtpConnection::Connect(const std::u16string& initialDir) {
    if (!ftp_) return false;
    try {
        ftp_->Connect();
    } catch (const EFtpConnClosedGracefully&) {
        return false;
    } catch (const std::exception& e) {
        if (logger_) logger_->Error(Utf8ToUtf16(e.what()));
        return false;
    }
    Info(ReplyLine(ftp_->Greeting()));
    Info(ReplyLine(ftp_->LoginReply()));
    if (!initialDir.empty()) (void)ChangeDir(initialDir);
    return true;
}

bool TFtpConnection::Connected() {
    if (!ftp_) return false;
    try {
        return ftp_->Connected();
    } catch (...) {
        return false;
    }
}

void TFtpConnection::Disconnect() {
    if (!Connected()) return;
    try {
        ftp_->Disconnect();
    } catch (const std::exception& e) {
        if (logger_) logger_->Warn(Utf8ToUtf16(e.what()));
    }
}

bool TFtpConnection::SupportsVerification() {
    if (!ftp_) return false;
    try {
        return ftp_->SupportsVerification();
    } catch (...) {
        return false;
    }
}

bool TFtpConnection::ChangeDir(const std::u16string& dir) {
    if (dir == u"..") Info(Tr("Returning to parent directory"));
    else Info(FormatText(Tr("Setting working directory to %0:s"), {dir}));
    if (!ftp_) return false;
    return Guarded([&] { ftp_->ChangeDir(DirName(dir)); });
}

std::u16string TFtpConnection::CurrentDir() {
    if (!ftp_) return {};
    try {
        const std::string dir = ftp_->RetrieveCurrentDir();
        return useUtf8_ ? Utf8ToUtf16(dir) : FromNativeName(dir);
    } catch (...) {
        return {};
    }
}

void TFtpConnection::Abort() {
    if (!Connected()) return;
    Info(Tr("Trying to abort current transfer..."));
    try {
        ftp_->Abort();
    } catch (const std::exception& e) {
        if (logger_) logger_->Warn(Utf8ToUtf16(e.what()));
    }
    Info(Tr("Ready."));
}

bool TFtpConnection::VerifyTransfer(const std::u16string& remoteFile, const std::u16string& localFile) {
    if (!SupportsVerification()) return true;
    Info(Tr("Verifying transfer integrity ..."));
    if (ftp_->VerifyFile(ToLocalPath(localFile), Utf16ToUtf8(remoteFile))) {
        Info(Tr("Transfer integrity verification successful!"));
        return true;
    }
    if (logger_) logger_->Warn(Tr("Transfer integrity verification FAILED!"));
    return false;
}

bool TFtpConnection::Put(const std::u16string& localFile, const std::u16string& remoteFile) {
    if (!ftp_) return false;
    bool verified = true;
    const bool ok = Guarded([&] {
        ftp_->Put(ToLocalPath(localFile), Utf16ToUtf8(remoteFile));
        // A copy known to be corrupt must not count as uploaded.
        verified = VerifyTransfer(remoteFile, localFile);
    });
    return ok && verified;
}

bool TFtpConnection::Get(const std::u16string& remoteFile, const std::u16string& localFile) {
    Info(FormatText(Tr("Get %s"), {remoteFile}));
    Info(FormatText(Tr("-> %s"), {localFile}));
    if (!ftp_) return false;
    const auto local = ToLocalPath(localFile);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(local, ec))) {
        Info(FormatText(Tr("Skipping \"%s\" (file already exists)"), {remoteFile}));
        return true;
    }
    bool verified = true;
    const bool ok = Guarded([&] {
        ftp_->Get(ToNativeName(remoteFile), local, true);
        verified = VerifyTransfer(remoteFile, localFile);
    });
    if (ok && !verified) std::filesystem::remove(local, ec);  // a later run must not skip a corrupt copy
    return ok && verified;
}

bool TFtpConnection::Delete(const std::u16string& remoteFile) {
    if (!ftp_) return false;
    return Guarded([&] { ftp_->Delete(Utf16ToUtf8(remoteFile)); });
}

bool TFtpConnection::MakeDir(const std::u16string& dir) {
    if (!ftp_) return false;
    return Guarded([&] { ftp_->MakeDir(DirName(dir)); });
}

bool TFtpConnection::RemoveDir(const std::u16string& dir) {
    if (!ftp_) return false;
    return Guarded([&] { ftp_->RemoveDir(Utf16ToUtf8(dir)); });
}

bool TFtpConnection::Rename(const std::u16string& oldName, const std::u16string& newName) {
    if (!ftp_) return false;
    return Guarded([&] { ftp_->Rename(Utf16ToUtf8(oldName), Utf16ToUtf8(newName)); });
}

void TFtpConnection::LogLastReply() {
    if (!ftp_) return;
    const std::string text(Trim(ftp_->LastReply().Text));
    if (!text.empty()) Info(Utf8ToUtf16(text));
}

}  // namespace kl
