#include "ftp/FtpConnection.h"

#include <filesystem>

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"
#include "ftp/client/FtpClient.h"

namespace kl {
namespace {

std::u16string ReplyLine(const TFtpReply& reply) {
    return Utf8ToUtf16(std::to_string(reply.Code) + " " + std::string(Trim(reply.Text)));
}

}  // namespace

void TFtpConnection::Info(const std::u16string& text) const {
    if (FLogger) FLogger->Info(text);
}

void TFtpConnection::Error(const std::u16string& text) const {
    if (FLogger) FLogger->Error(text);
}

std::string TFtpConnection::DirName(const std::u16string& dir) const {
    // Both encodings are UTF-8 here; the switch stays for servers' sake
    // should the native side ever differ.
    return FUseUtf8 ? Utf16ToUtf8(dir) : ToNativeName(dir);
}

bool TFtpConnection::Guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const EFtpReplyError&) {
        // the reply is the message
    } catch (const std::exception& e) {
        if (FLogger) FLogger->Error(Utf8ToUtf16(e.what()));
    }
    LogLastReply();
    return false;
}

bool TFtpConnection::Connect(const std::u16string& initialDir) {
    if (!FFtp) return false;
    try {
        FFtp->Connect();
    } catch (const EFtpConnClosedGracefully&) {
        return false;
    } catch (const std::exception& e) {
        if (FLogger) FLogger->Error(Utf8ToUtf16(e.what()));
        return false;
    }
    Info(ReplyLine(FFtp->Greeting()));
    Info(ReplyLine(FFtp->LoginReply()));
    if (!initialDir.empty()) (void)ChangeDir(initialDir);
    return true;
}

bool TFtpConnection::Connected() {
    if (!FFtp) return false;
    try {
        return FFtp->Connected();
    } catch (...) {
        return false;
    }
}

void TFtpConnection::Disconnect() {
    if (!Connected()) return;
    try {
        FFtp->Disconnect();
    } catch (const std::exception& e) {
        if (FLogger) FLogger->Warn(Utf8ToUtf16(e.what()));
    }
}

bool TFtpConnection::SupportsVerification() {
    if (!FFtp) return false;
    try {
        return FFtp->SupportsVerification();
    } catch (...) {
        return false;
    }
}

bool TFtpConnection::ChangeDir(const std::u16string& dir) {
    if (dir == u"..")
        Info(Tr("Returning to parent directory"));
    else
        Info(FormatText(Tr("Setting working directory to %0:s"), {dir}));
    if (!FFtp) return false;
    return Guarded([&] { FFtp->ChangeDir(DirName(dir)); });
}

std::u16string TFtpConnection::CurrentDir() {
    if (!FFtp) return {};
    try {
        const std::string dir = FFtp->RetrieveCurrentDir();
        return FUseUtf8 ? Utf8ToUtf16(dir) : FromNativeName(dir);
    } catch (...) {
        return {};
    }
}

void TFtpConnection::Abort() {
    if (!Connected()) return;
    Info(Tr("Trying to abort current transfer..."));
    try {
        FFtp->Abort();
    } catch (const std::exception& e) {
        if (FLogger) FLogger->Warn(Utf8ToUtf16(e.what()));
    }
    Info(Tr("Ready."));
}

bool TFtpConnection::VerifyTransfer(const std::u16string& remoteFile, const std::u16string& localFile) {
    if (!SupportsVerification()) return true;
    Info(Tr("Verifying transfer integrity ..."));
    if (FFtp->VerifyFile(ToLocalPath(localFile), Utf16ToUtf8(remoteFile))) {
        Info(Tr("Transfer integrity verification successful!"));
        return true;
    }
    if (FLogger) FLogger->Warn(Tr("Transfer integrity verification FAILED!"));
    return false;
}

bool TFtpConnection::Put(const std::u16string& localFile, const std::u16string& remoteFile) {
    if (!FFtp) return false;
    bool verified = true;
    const bool ok = Guarded([&] {
        FFtp->Put(ToLocalPath(localFile), Utf16ToUtf8(remoteFile));
        // A copy known to be corrupt must not count as uploaded.
        verified = VerifyTransfer(remoteFile, localFile);
    });
    return ok && verified;
}

bool TFtpConnection::Get(const std::u16string& remoteFile, const std::u16string& localFile) {
    Info(FormatText(Tr("Get %s"), {remoteFile}));
    Info(FormatText(Tr("-> %s"), {localFile}));
    if (!FFtp) return false;
    const auto local = ToLocalPath(localFile);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(local, ec))) {
        Info(FormatText(Tr("Skipping \"%s\" (file already exists)"), {remoteFile}));
        return true;
    }
    bool verified = true;
    const bool ok = Guarded([&] {
        FFtp->Get(ToNativeName(remoteFile), local, true);
        verified = VerifyTransfer(remoteFile, localFile);
    });
    if (ok && !verified) std::filesystem::remove(local, ec);  // a later run must not skip a corrupt copy
    return ok && verified;
}

bool TFtpConnection::Delete(const std::u16string& remoteFile) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->Delete(Utf16ToUtf8(remoteFile)); });
}

bool TFtpConnection::MakeDir(const std::u16string& dir) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->MakeDir(DirName(dir)); });
}

bool TFtpConnection::RemoveDir(const std::u16string& dir) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->RemoveDir(Utf16ToUtf8(dir)); });
}

bool TFtpConnection::Rename(const std::u16string& oldName, const std::u16string& newName) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->Rename(Utf16ToUtf8(oldName), Utf16ToUtf8(newName)); });
}

bool TFtpConnection::EnsureDir(const std::u16string& dir) {
    if (!FFtp) return false;
    const std::string name = DirName(dir);
    std::u16string refusal;
    try {
        FFtp->MakeDir(name);
        return true;
    } catch (const EFtpReplyError&) {
        refusal = ReplyLine(FFtp->LastReply());
    } catch (const std::exception& e) {
        Error(Utf8ToUtf16(e.what()));
        return false;
    }
    // Refused: most often because it is there already (a second publish).
    try {
        const std::string back = FFtp->RetrieveCurrentDir();
        FFtp->ChangeDir(name);
        FFtp->ChangeDir(back);
        if (FLogger) FLogger->Debug(FormatText(Tr("Directory \"%s\" exists"), {dir}));
        return true;
    } catch (const EFtpReplyError&) {
    } catch (const std::exception& e) {
        Error(Utf8ToUtf16(e.what()));
        return false;
    }
    Error(refusal);
    return false;
}

void TFtpConnection::LogLastReply() {
    if (!FFtp) return;
    const std::string text(Trim(FFtp->LastReply().Text));
    if (!text.empty()) Info(Utf8ToUtf16(text));
}

}  // namespace kl
