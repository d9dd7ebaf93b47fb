// TFtpClient: a blocking FTP client over POSIX sockets (IPv4 and IPv6).
//
// Every wait on the network is bounded by a timeout and runs `OnIdle` every
// `IdleIntervalMs`, so a GUI can keep its event loop alive while the client
// blocks. Failures throw EFtpError (or a subclass); the last reply stays
// readable through LastReply() afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/KestError.h"
#include "ftp/client/ListParser.h"

namespace kl {

class EFtpError : public EKestError {
public:
    using EKestError::EKestError;
};
// The server answered with an error code.
class EFtpReplyError : public EFtpError {
public:
    EFtpReplyError(int code, const std::string& text) : EFtpError(text), Code(code) {}
    int Code;
};
// The server closed the control connection in an orderly way.
class EFtpConnClosedGracefully : public EFtpError {
public:
    using EFtpError::EFtpError;
};
// A wait for the server ran out.
class EFtpTimeout : public EFtpError {
public:
    using EFtpError::EFtpError;
};
// No checksum command the server offers can check this file.
class EFtpNotVerifiable : public EFtpError {
public:
    using EFtpError::EFtpError;
};
// Get without overwrite onto an existing local file.
class EFtpFileExists : public EFtpError {
public:
    using EFtpError::EFtpError;
};

// FTPS (explicit TLS, RFC 4217): what Connect() is to do.
struct TFtpTlsSettings {
    // AUTH TLS right after the greeting and the handshake before USER; data
    // connections encrypted too (PBSZ 0, PROT P). A server that refuses ends
    // the connection: never a fall-back to plain FTP.
    bool Enabled = false;
    // The SHA-256 fingerprint of the one certificate to accept, as
    // TFtpCertificate::Sha256 shows it ("AB:CD:...") or as plain hex. A
    // certificate that matches is accepted in place of the trust store's
    // verdict (so a self-signed one works); any other is refused. Empty: the
    // system's trust store decides, host name or IP address included.
    std::string PinnedFingerprint;
    // A PEM file of further trusted certificates (a private CA), beside the
    // system's trust store. Empty: the system's alone.
    std::string ExtraTrustFile;
};

// The server's certificate as a person would check it.
struct TFtpCertificate {
    std::string Subject, Issuer;      // one line each, RFC 2253 ("CN=example.org,O=...")
    std::string NotBefore, NotAfter;  // "2026-12-12 20:44:59 UTC"
    std::string Sha256;               // "AB:CD:..." (32 bytes, upper-case hex)
    // Subject, issuer, validity and fingerprint, one per line.
    [[nodiscard]] std::string Describe() const;
};

// What the TLS of the control connection came to (see TFtpClient::TlsInfo).
struct TFtpTlsInfo {
    bool Active = false;          // the control connection is encrypted
    std::string Protocol;         // "TLSv1.3"
    std::string Cipher;           // "TLS_AES_256_GCM_SHA384"
    bool Verified = false;        // the trust store accepted the certificate for this host
    bool Pinned = false;          // accepted for matching the pinned fingerprint
    std::string VerifyError;      // why the trust store would not accept it (empty when it did)
    TFtpCertificate Certificate;  // the server's, once the handshake showed it
};

// The server's certificate is neither trusted nor pinned; the connection
// was closed before the user name went out. The certificate comes along so
// a caller can offer to trust it (pin its fingerprint).
class EFtpCertificateError : public EFtpError {
public:
    EFtpCertificateError(const std::string& message, TFtpCertificate certificate)
        : EFtpError(message), Certificate(std::move(certificate)) {}
    TFtpCertificate Certificate;
};

// A SHA-256 fingerprint as "AB:CD:..." from colon-separated or plain hex
// (either case, blanks ignored); empty when `text` is not 32 bytes of hex.
[[nodiscard]] std::string NormalizeFingerprint(std::string_view text);

enum class TFtpTransferType { ftASCII, ftBinary };
enum class TWorkMode { wmRead, wmWrite };

struct TFtpReply {
    int Code = 0;
    std::string Text;  // the reply's lines without their codes, joined by "\n"
};

class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // Settings, read by Connect().
    std::string Host;
    int Port = 21;
    std::string Username;  // empty logs in as "anonymous"
    std::string Password;
    bool Passive = true;  // EPSV, falling back to PASV; false: EPRT, falling back to PORT
    TFtpTransferType TransferType = TFtpTransferType::ftBinary;
    int ConnectTimeoutMs = 15000;
    int ReadTimeoutMs = 60000;  // longest silence of the server on any wait
    int IdleIntervalMs = 50;
    TFtpTlsSettings Tls;  // FTPS; off by default

    // Called while the client waits on the network.
    std::function<void()> OnIdle;
    // Work notifications of every transfer, listings included; `count` is
    // the number of bytes moved so far.
    std::function<void(TWorkMode mode, int64_t expectedSize)> OnWorkBegin;
    std::function<void(TWorkMode mode, int64_t count)> OnWork;
    std::function<void(TWorkMode mode)> OnWorkEnd;

    // Connects, reads the greeting, logs in, reads the features and switches
    // names to UTF-8 when the server offers it. On failure the connection is
    // closed and the error thrown.
    void Connect();
    // QUIT (answer awaited briefly) and close; the socket is closed even when
    // QUIT fails, the failure is then thrown.
    void Disconnect();
    // False once the server has closed the control connection.
    [[nodiscard]] bool Connected() const noexcept;

    [[nodiscard]] const TFtpReply& Greeting() const noexcept { return FGreeting; }
    [[nodiscard]] const TFtpReply& LoginReply() const noexcept { return FLoginReply; }
    [[nodiscard]] const TFtpReply& LastReply() const noexcept;
    // Feature lines of the FEAT answer, trimmed ("MDTM", "MLST type*;size*;").
    [[nodiscard]] const std::vector<std::string>& Features() const noexcept { return FFeatures; }
    [[nodiscard]] bool SupportsFeature(std::string_view name) const;
    // The TLS of the last Connect(): protocol, cipher, how the certificate
    // was accepted, and the certificate, also after Connect() refused it.
    [[nodiscard]] const TFtpTlsInfo& TlsInfo() const noexcept { return FTlsInfo; }

    // Things worth telling the user that are no failure (a passive address
    // replaced), oldest first; taking them empties the list.
    [[nodiscard]] std::vector<std::string> TakeNotes() { return std::exchange(FNotes, {}); }
    void AddNote(std::string note) {
        if (FNotes.size() < 16) FNotes.push_back(std::move(note));
    }

    // Sends one command and returns the reply code; throws EFtpReplyError
    // when the code is 400 or above. Commands holding CR, LF or NUL are
    // refused before anything is sent.
    int SendCmd(const std::string& command);

    void ChangeDir(const std::string& dir);          // "CWD dir", ".." included
    void ChangeDirUp();                              // "CDUP"
    [[nodiscard]] std::string RetrieveCurrentDir();  // "PWD", quotes removed
    void MakeDir(const std::string& dir);
    void RemoveDir(const std::string& dir);
    void Delete(const std::string& name);
    // RNFR and RNTO. A command in `first` (say "MFMT ... from") goes before
    // them in the same round trip; its reply code lands in `firstCode` and
    // never fails the rename.
    void Rename(const std::string& from, const std::string& to, const std::string& first = "",
                int* firstCode = nullptr);
    // Size in bytes, or -1 when the server cannot tell.
    [[nodiscard]] int64_t Size(const std::string& name);
    // Modification time (UTC), or 0 when the server cannot tell.
    [[nodiscard]] TDateTime FileDate(const std::string& name);
    void SetTransferType(TFtpTransferType type);

    // Uploads a local file under `remoteName` ("STOR": replaces, never appends).
    void Put(const std::filesystem::path& localFile, const std::string& remoteName);
    // Downloads into `localFile` ("RETR" from the start). An existing file
    // throws EFtpFileExists unless `canOverwrite`; it is replaced only once
    // the whole file has arrived.
    void Get(const std::string& remoteName, const std::filesystem::path& localFile, bool canOverwrite);
    // Detailed listing of `dir`, or of the working folder when empty (MLSD
    // when offered, else "LIST -a", so names starting with "." show too, or
    // plain LIST for servers that refuse the option) into ListResult(). The
    // working folder stays where it was. On failure ListResult() keeps the
    // previous entries. Without `allowMlsd` the listing is LIST's, which
    // shows links as links (MLSD may show a link to a folder as a folder).
    void List(const std::string& dir = "", bool allowMlsd = true);
    [[nodiscard]] const std::vector<TFtpListEntry>& ListResult() const noexcept { return FListResult; }
    // Facts of one path (or the working folder when empty) through MLST;
    // false when the server has no MLST or refuses.
    [[nodiscard]] bool MlstEntry(const std::string& path, TFtpListEntry& out);

    // Ends the transfer in progress (from OnIdle or a work notification) or,
    // with none running, sends ABOR on its own.
    void Abort();

    // The server offers XSHA1, XMD5, XCRC or HASH with an algorithm we know.
    [[nodiscard]] bool SupportsVerification() const;
    // Compares the local file with the remote one over their whole length.
    // Throws EFtpNotVerifiable when no offered command can take the name (the
    // X commands split at blanks), EFtpReplyError when the server refuses
    // and EFtpError when its reply holds no checksum.
    [[nodiscard]] bool VerifyFile(const std::filesystem::path& localFile, const std::string& remoteName);

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    // The AUTH TLS exchange and the control connection's handshake, with
    // the certificate checked against the pin or the trust store.
    void StartTls();

    TFtpReply FGreeting, FLoginReply;
    TFtpTlsInfo FTlsInfo;
    std::vector<std::string> FFeatures;
    std::vector<TFtpListEntry> FListResult;
    std::vector<std::string> FNotes;
};

}  // namespace kl
