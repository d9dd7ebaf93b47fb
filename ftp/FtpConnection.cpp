/*
 * Wraps an FTP client so that most operations catch the client's std::exceptions and log them,
 * returning false or an empty result instead. Most calls run inside Guarded, which logs a server
 * refusal with its reply or a local failure with its message, and then logs the client's pending
 * notes. By default an upload goes to a random temporary name beside the target, is checked
 * against the server's checksum, and is then renamed over the target with an optional MFMT time.
 * If the server refuses the rename, the session switches to direct uploads.
 */
#include "ftp/FtpConnection.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

#include "common/Cp1252.h"
#include "common/DurableFile.h"
#include "common/StringList.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"
#include "ftp/client/FtpClient.h"

namespace kl {
namespace {

// Formats a reply as its numeric code, one space and its trimmed text.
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
    // A name goes out as the bytes it came from whatever the UTF-8 setting;
    // a typed name goes out as UTF-8, the native encoding here.
    return ToNativeName(dir);
}

// Returns true only when the action finishes without throwing. An EFtpReplyError is logged with
// the server's last reply and any other std::exception with its own message; both return false.
bool TFtpConnection::Guarded(const std::function<void()>& action) {
    // This guard's destructor logs the client's pending notes on every way out of Guarded, after
    // the outcome of the action has been logged.
    struct Notes {
        TFtpConnection& C;
        ~Notes() {
            if (C.FFtp)
                for (const auto& n : C.FFtp->TakeNotes()) C.Info(FromNativeName(n));
        }
    } notes{*this};
    try {
        action();
        return true;
    } catch (const EFtpReplyError&) {
        Error(ReplyLine(FFtp->LastReply()));  // the server's refusal is the message
    } catch (const std::exception& e) {
        // A local failure or a broken connection: the last reply belongs to
        // an earlier command and would only mislead.
        if (FLogger) FLogger->Error(Utf8ToUtf16(e.what()));
    }
    return false;
}

// If the server closes the connection gracefully during connect, this returns false with nothing
// logged; any other std::exception is logged as an error and returns false.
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
    // Per-session state is reset only after a successful connect, so each new session tries
    // temporary-name renames again and cleans each folder again.
    FRenameRefused = false;
    FCleanedFolders.clear();
    Info(ReplyLine(FFtp->Greeting()));
    if (const TFtpTlsInfo& tls = FFtp->TlsInfo(); tls.Active)
        Info(Utf8ToUtf16("TLS: " + tls.Protocol + ", " + tls.Cipher + ", certificate " +
                         (tls.Pinned ? "pinned (SHA-256 " + tls.Certificate.Sha256 + ")"
                                     : std::string("verified for ") + FFtp->Host)));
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
    FCleanedFolders.clear();  // folder names are relative to the working folder
    return Guarded([&] { FFtp->ChangeDir(DirName(dir)); });
}

// Returns an empty string both when there is no client and on any failure, so an empty result
// cannot tell the two apart.
std::u16string TFtpConnection::CurrentDir() {
    if (!FFtp) return {};
    try {
        const std::string dir = FFtp->RetrieveCurrentDir();
        return FromNativeName(dir);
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

// vmOff or no client passes. An empty local file passes unchecked. A check that cannot run fails
// with an error under vmRequire and passes with a warning under vmAuto. A differing checksum fails
// with a warning in both modes.
bool TFtpConnection::VerifyTransfer(const std::u16string& remoteFile, const std::u16string& localFile) {
    if (FVerifyMode == TVerifyMode::vmOff || !FFtp) return true;
    const auto local = ToLocalPath(localFile);
    std::error_code ec;
    // Only a size that was read and is zero skips the check; when the size cannot be read, ec is
    // set and the check goes ahead.
    if (std::filesystem::file_size(local, ec) == 0 && !ec) return true;
    const auto notVerified = [&](const std::string& why) {
        const std::u16string line = FormatText(Tr("Transfer integrity not verified: %s"), {Utf8ToUtf16(why)});
        if (FVerifyMode == TVerifyMode::vmRequire) {
            Error(line);
            return false;
        }
        if (FLogger) FLogger->Warn(line);
        return true;
    };
    if (!SupportsVerification())  // nothing to say unless a check was asked for
        return FVerifyMode == TVerifyMode::vmRequire ? notVerified("the server offers no checksum command") : true;
    Info(Tr("Verifying transfer integrity ..."));
    try {
        if (FFtp->VerifyFile(local, ToNativeName(remoteFile))) {
            Info(Tr("Transfer integrity verification successful!"));
            return true;
        }
    } catch (const EFtpReplyError&) {
        return notVerified("\"" + Utf16ToUtf8(ReplyLine(FFtp->LastReply())) + "\"");
    } catch (const EFtpError& e) {
        return notVerified(e.what());
    }
    if (FLogger) FLogger->Warn(Tr("Transfer integrity verification FAILED!"));
    return false;
}

// Accepts '.' + base + '.loomz-' + eight lowercase hex digits. The minimum length of 1 + 7 + 8 + 1
// = 17 forces a base of at least one character: '.a.loomz-0123abcd' passes, while uppercase digits
// or a missing leading dot fail.
bool TFtpConnection::IsUploadTemporary(std::string_view name) {
    constexpr std::string_view kMark = ".loomz-";
    constexpr std::size_t kHex = 8;
    if (name.size() < 1 + kMark.size() + kHex + 1 || name[0] != '.') return false;
    const std::string_view tail = name.substr(name.size() - kHex);
    if (name.substr(name.size() - kHex - kMark.size(), kMark.size()) != kMark) return false;
    for (char c : tail)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Every failure is swallowed, and nothing is sent when the client reports no connection, so a
// cleanup never replaces the caller's own result or log line.
void TFtpConnection::QuietDelete(const std::string& name) noexcept {
    try {
        if (FFtp && FFtp->Connected()) FFtp->Delete(name);
    } catch (...) {
    }
}

// The folder is marked as cleaned before it is listed, so a failed listing is not retried until
// ChangeDir or Connect clears the set. Each plain file matching IsUploadTemporary is deleted, and
// a failed delete is skipped.
void TFtpConnection::RemoveStaleTemporaries(const std::string& folder) {
    if (!FCleanedFolders.insert(folder).second) return;
    try {
        FFtp->List(folder);
    } catch (const std::exception&) {
        return;  // nothing to clean we can see; the upload itself decides
    }
    const std::vector<TFtpListEntry> entries = FFtp->ListResult();
    for (const auto& e : entries) {
        if (e.ItemType != TFtpItemKind::ditFile || !IsUploadTemporary(e.FileName)) continue;
        try {
            FFtp->Delete(folder + e.FileName);
            Info(FormatText(Tr("Removed the stale temporary file %s"), {FromNativeName(folder + e.FileName)}));
        } catch (const std::exception&) {
        }
    }
}

namespace {

// "MFMT YYYYMMDDHHMMSS name"
std::string MfmtCommand(int64_t unixSeconds, const std::string& name) {
    // The 14 digits are year first and in UTC, from gmtime_r, never local time.
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return std::string("MFMT ") + buf + " " + name;
}

}  // namespace

// Warns at most once per connection object, because Connect does not reset the flag. Codes below
// 400, such as the 0 that PutStamped starts with, are ignored.
void TFtpConnection::NoteTimeRefused(int code) {
    if (code < 400 || FTimeRefusedNoted) return;
    FTimeRefusedNoted = true;
    if (FLogger)
        FLogger->Warn(FormatText(Tr("The server does not set file times (%s)"), {ReplyLine(FFtp->LastReply())}));
}

// Sends straight to the target. The time is set only when both the transfer and its check succeed,
// and an MFMT failure never changes the result. The target is not removed when the check fails.
bool TFtpConnection::PutDirect(const std::u16string& localFile, const std::u16string& remoteFile, int64_t unixSeconds) {
    bool verified = true;
    const bool ok = Guarded([&] {
        FFtp->Put(ToLocalPath(localFile), ToNativeName(remoteFile));
        // A copy known to be corrupt must not count as uploaded.
        verified = VerifyTransfer(remoteFile, localFile);
    });
    if (ok && verified && unixSeconds >= 0 && FFtp->SupportsFeature("MFMT")) {
        try {
            FFtp->SendCmd(MfmtCommand(unixSeconds, ToNativeName(remoteFile)));
        } catch (const EFtpReplyError& e) {
            NoteTimeRefused(e.Code);
        } catch (const std::exception&) {
        }
    }
    return ok && verified;
}

bool TFtpConnection::Put(const std::u16string& localFile, const std::u16string& remoteFile) {
    return PutStamped(localFile, remoteFile, -1);
}

bool TFtpConnection::PutStamped(const std::u16string& localFile, const std::u16string& remoteFile,
                                int64_t unixSeconds) {
    if (!FFtp) return false;
    // Uploads go direct when temporary names are off or when a rename was refused earlier in this
    // session.
    if (!FUseTempName || FRenameRefused) return PutDirect(localFile, remoteFile, unixSeconds);
    const std::string target = ToNativeName(remoteFile);
    // For example, 'dir/sub/page.html' splits into folder 'dir/sub/', slash kept, and name
    // 'page.html'. A target without a slash has an empty folder, meaning the working one. A target
    // ending in '/' has an empty name and goes direct.
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());
    if (name.empty()) return PutDirect(localFile, remoteFile, unixSeconds);
    // Cleaning runs before the temporary name exists, so this upload's own temporary is never
    // deleted by it.
    if (FCleanStale) RemoveStaleTemporaries(folder);

    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[16];
    // 'loomz-' plus eight zero-padded lowercase hex digits makes 14 characters, which fit in 16
    // with the NUL; for example, 0x1f gives 'loomz-0000001f'.
    std::snprintf(suffix, sizeof suffix, "loomz-%08x", static_cast<unsigned>(random()));
    const std::string temp = folder + TemporaryFileName(name, suffix);
    const std::u16string temp16 = FromNativeName(temp);

    bool verified = true;
    const bool sent = Guarded([&] {
        FFtp->Put(ToLocalPath(localFile), temp);
        verified = VerifyTransfer(temp16, localFile);
    });
    if (!sent || !verified) {
        QuietDelete(temp);  // when the connection is gone, the next run clears it
        return false;
    }
    try {
        // The time goes on the temporary file, so a refused rename never
        // leaves the old target with the new file's time.
        int timeCode = 0;
        const bool stamp = unixSeconds >= 0 && FFtp->SupportsFeature("MFMT");
        // With stamping, Rename also gets an MFMT command naming the temporary and a code that is
        // then handed to NoteTimeRefused; without stamping it gets an empty command.
        FFtp->Rename(temp, target, stamp ? MfmtCommand(unixSeconds, temp) : std::string(), &timeCode);
        if (stamp) NoteTimeRefused(timeCode);
        return true;
    } catch (const EFtpReplyError&) {
        if (FLogger)
            FLogger->Warn(FormatText(Tr("The server refused to rename \"%s\" (%s); uploading directly from now on"),
                                     {temp16, ReplyLine(FFtp->LastReply())}));
    } catch (const std::exception& e) {
        Error(Utf8ToUtf16(e.what()));
        return false;
    }
    // For the rest of the session uploads go direct: the temporary is removed and this file is
    // sent again, straight to the target.
    FRenameRefused = true;
    QuietDelete(temp);
    return PutDirect(localFile, remoteFile, unixSeconds);
}

// Any existing local path counts as done without a transfer, even a dangling symbolic link,
// because symlink_status does not follow it.
bool TFtpConnection::Get(const std::u16string& remoteFile, const std::u16string& localFile) {
    Info(FormatText(Tr("Get %s"), {remoteFile}));
    Info(FormatText(Tr("-> %s"), {localFile}));
    if (!FFtp) return false;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(ToLocalPath(localFile), ec))) {
        Info(FormatText(Tr("Skipping \"%s\" (file already exists)"), {remoteFile}));
        return true;
    }
    return Download(remoteFile, localFile);
}

// Works like Get without the existence check, so the download goes ahead over an existing local
// file.
bool TFtpConnection::Fetch(const std::u16string& remoteFile, const std::u16string& localFile) {
    Info(FormatText(Tr("Get %s"), {remoteFile}));
    Info(FormatText(Tr("-> %s"), {localFile}));
    if (!FFtp) return false;
    return Download(remoteFile, localFile);
}

bool TFtpConnection::Download(const std::u16string& remoteFile, const std::u16string& localFile) {
    const auto local = ToLocalPath(localFile);
    bool verified = true;
    const bool ok = Guarded([&] {
        FFtp->Get(ToNativeName(remoteFile), local, true);
        verified = VerifyTransfer(remoteFile, localFile);
    });
    std::error_code ec;
    if (ok && !verified) std::filesystem::remove(local, ec);  // a later run must not skip a corrupt copy
    return ok && verified;
}

bool TFtpConnection::Delete(const std::u16string& remoteFile) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->Delete(ToNativeName(remoteFile)); });
}

bool TFtpConnection::MakeDir(const std::u16string& dir) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->MakeDir(DirName(dir)); });
}

bool TFtpConnection::RemoveDir(const std::u16string& dir) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->RemoveDir(ToNativeName(dir)); });
}

bool TFtpConnection::Rename(const std::u16string& oldName, const std::u16string& newName) {
    if (!FFtp) return false;
    return Guarded([&] { FFtp->Rename(ToNativeName(oldName), ToNativeName(newName)); });
}

// Tries MKD first. After a refusal, the folder still counts as present if it can be entered, which
// is probed by changing into it and back. The original MKD refusal is logged only when that probe
// is refused as well.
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

// Logs only the last reply's text, without its code, and logs nothing when the trimmed text is
// empty.
void TFtpConnection::LogLastReply() {
    if (!FFtp) return;
    const std::string text(Trim(FFtp->LastReply().Text));
    if (!text.empty()) Info(Utf8ToUtf16(text));
}

}  // namespace kl
