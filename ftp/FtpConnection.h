// TFtpConnection: every remote operation of the library as one call that
// returns a result and logs, never throws. A failure is logged as an error:
// the server's reply to the failing command (code and text), or the local
// reason when there was no reply.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "ftp/FtpInterfaces.h"

namespace kl {

// How uploads and downloads are checked against the server's checksum.
enum class TVerifyMode {
    vmAuto,    // when the server offers a check; one it cannot run is logged as "not verified"
    vmOff,     // never
    vmRequire  // a transfer that cannot be checked fails
};

class TFtpConnection : public IFtpConnection {
public:
    TFtpConnection() = default;

    void SetFtp(TFtpClient* client) override { FFtp = client; }
    [[nodiscard]] TFtpClient* GetFtp() const override { return FFtp; }
    [[nodiscard]] TLogger* GetLogger() const override { return FLogger; }
    void SetLogger(TLogger* logger) override { FLogger = logger; }
    void SetUseUTF8(bool value) override { FUseUtf8 = value; }
    [[nodiscard]] bool GetUseUTF8() const override { return FUseUtf8; }

    // Connects and logs in; logs the greeting and the login reply at Info,
    // then changes to `initialDir` when given (its result is ignored).
    bool Connect(const std::u16string& initialDir) override;
    [[nodiscard]] bool Connected() override;
    void Disconnect() override;
    [[nodiscard]] bool SupportsVerification() override;
    bool ChangeDir(const std::u16string& dir) override;
    [[nodiscard]] std::u16string CurrentDir() override;
    void Abort() override;
    // Replaces the remote file. The bytes go to a temporary name beside the
    // target first and are renamed over it once the transfer and its check
    // are through, so a broken upload never leaves a part under the live name
    // (see SetUseTempName). False when the upload failed or the server's
    // checksum shows the uploaded copy differs; the live file is then as it was.
    bool Put(const std::u16string& localFile, const std::u16string& remoteFile) override;
    // Put, then the remote file takes `unixSeconds` as its time (MFMT, where
    // the server offers it; a refusal is logged once and fails nothing).
    bool PutStamped(const std::u16string& localFile, const std::u16string& remoteFile, int64_t unixSeconds);
    // An existing local file is kept and counts as done. False when the
    // download failed or its checksum differs (the bad copy is removed).
    bool Get(const std::u16string& remoteFile, const std::u16string& localFile) override;
    bool Delete(const std::u16string& remoteFile) override;
    bool MakeDir(const std::u16string& dir) override;
    bool RemoveDir(const std::u16string& dir) override;
    bool Rename(const std::u16string& oldName, const std::u16string& newName) override;
    void LogLastReply() override;
    bool EnsureDir(const std::u16string& dir) override;
    bool Fetch(const std::u16string& remoteFile, const std::u16string& localFile) override;

    // Uploads through a temporary name (default) or straight to the target.
    // A server that refuses the rename gets direct uploads for the rest of
    // the session, with a log line.
    void SetUseTempName(bool value) { FUseTempName = value; }
    [[nodiscard]] bool GetUseTempName() const { return FUseTempName; }
    // Whether the first upload into a folder removes our temporaries that a
    // broken run left there (default). Off where the caller clears them.
    void SetCleanStaleTemporaries(bool value) { FCleanStale = value; }
    // Whether `name` is one of our upload temporaries (".NAME.loomz-XXXXXXXX").
    [[nodiscard]] static bool IsUploadTemporary(std::string_view name);

    void SetVerifyMode(TVerifyMode mode) { FVerifyMode = mode; }
    [[nodiscard]] TVerifyMode GetVerifyMode() const { return FVerifyMode; }

    // False only when the server's checksum differs, or when the check cannot
    // be run under vmRequire. An empty file needs no check: its size tells.
    bool VerifyTransfer(const std::u16string& remoteFile, const std::u16string& localFile);

private:
    bool Guarded(const std::function<void()>& action);
    bool Download(const std::u16string& remoteFile, const std::u16string& localFile);
    bool PutDirect(const std::u16string& localFile, const std::u16string& remoteFile, int64_t unixSeconds);
    void NoteTimeRefused(int code);
    // Removes temporaries that an earlier, broken run left in the folder of
    // `remote` (once per folder and session; best effort).
    void RemoveStaleTemporaries(const std::string& folder);
    // Deletes a remote file without logging a refusal (cleaning up).
    void QuietDelete(const std::string& name) noexcept;
    void Info(const std::u16string& text) const;
    void Error(const std::u16string& text) const;
    [[nodiscard]] std::string DirName(const std::u16string& dir) const;

    TLogger* FLogger = nullptr;
    TFtpClient* FFtp = nullptr;
    bool FUseUtf8 = false;
    bool FUseTempName = true;
    TVerifyMode FVerifyMode = TVerifyMode::vmAuto;
    bool FRenameRefused = false;
    bool FCleanStale = true;
    bool FTimeRefusedNoted = false;
    std::set<std::string> FCleanedFolders;
};

}  // namespace kl
