/*
 * Implements the blocking FTP client: Connect resets per-session state, opens the control
 * connection, optionally secures it with TLS, logs in and records the server's features. Plain
 * commands go through the control channel. Uploads, downloads and listings go through
 * TDataChannel::Transfer, with a body lambda that moves bytes over the data link. Impl owns the
 * socket I/O, control channel and data channel. The socket I/O gets a hook that calls the data
 * channel's CheckAbort, so an Abort requested from OnIdle or a work notification can end a wait.
 */
#include "ftp/client/FtpClient.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "common/DurableFile.h"
#include "common/StringList.h"
#include "ftp/client/Checksum.h"
#include "ftp/client/ChecksumCommand.h"
#include "ftp/client/ControlChannel.h"
#include "ftp/client/DataChannel.h"
#include "ftp/client/Socket.h"
#include "ftp/client/TlsSession.h"

namespace kl {
using namespace ftpclient;

namespace {

// Cap on a listing's text: 64 << 20 = 67,108,864 bytes; List throws as soon as one more chunk
// would pass it.
constexpr std::size_t kMaxListingBytes = 64u << 20;

// Splits on LF only, so a CR before it stays in the line; a trailing LF yields a final empty line,
// e.g. "a\nb\n" gives {"a", "b", ""}, and empty text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

}  // namespace

std::string TFtpCertificate::Describe() const {
    return "subject: " + Subject + "\nissuer: " + Issuer + "\nvalid from " + NotBefore + " to " + NotAfter +
           "\nSHA-256 fingerprint: " + Sha256;
}

// Colons, blanks and tabs are dropped and a-f is upper-cased; any other character, or a count
// other than 64 hex digits, gives the empty string. The digits are then rejoined in pairs, e.g.
// "ab cd ..." becomes "AB:CD:...".
std::string NormalizeFingerprint(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == ' ' || c == '\t') continue;
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return {};
        digits += c;
    }
    if (digits.size() != 64) return {};
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (i > 0) out += ':';
        out += digits.substr(i, 2);
    }
    return out;
}

// The client's state: its connections and what the server offers.
struct TFtpClient::Impl {
    // Members are built in declaration order, and FControl and FData take references to the ones
    // declared before them, so FIo, FControl, FData must stay in this order.
    explicit Impl(TFtpClient& o) : FIo(o, [this] { FData.CheckAbort(); }), FControl(o, FIo), FData(o, FIo, FControl) {}

    TSocketIo FIo;
    TControlChannel FControl;
    TDataChannel FData;
    std::unique_ptr<TTlsContext> FTls;  // FTPS: the settings of this connection's TLS
    // Set when FEAT lists an MLST line; cleared for the rest of the connection when MLSD answers
    // 500 or 502.
    bool FMlsd = false;
    bool FListAllRefused = false;  // the server takes "LIST -a" for a folder name
};

TFtpClient::TFtpClient() : FImpl(std::make_unique<Impl>(*this)) {}
TFtpClient::~TFtpClient() = default;

bool TFtpClient::Connected() const noexcept {
    Impl& m = *FImpl;
    if (!m.FControl.IsOpen()) return false;
    // While a transfer runs, reports true without asking the control channel's StillOpen.
    if (m.FData.InTransfer()) return true;
    return m.FControl.StillOpen();
}

const TFtpReply& TFtpClient::LastReply() const noexcept { return FImpl->FControl.LastReply(); }

bool TFtpClient::SupportsFeature(std::string_view name) const {
    for (const auto& f : FFeatures) {
        // Only the feature's first word is compared, case-insensitively, so "MLST type*;size*;"
        // matches "MLST"; a line without a blank is compared whole.
        const auto sp = f.find(' ');
        if (SameTextAscii(std::string_view(f).substr(0, sp), name)) return true;
    }
    return false;
}

void TFtpClient::Connect() {
    Impl& m = *FImpl;
    if (m.FControl.IsOpen()) throw EFtpError("Already connected.");
    // State from an earlier session is cleared before anything is sent, so a failed Connect never
    // shows the previous server's features, replies or TLS details.
    m.FData.ResetSession();
    m.FMlsd = false;
    m.FListAllRefused = false;
    FFeatures.clear();
    FGreeting = FLoginReply = TFtpReply{};
    FTlsInfo = TFtpTlsInfo{};
    m.FControl.SetLastReply(TFtpReply{});
    // Any failure from here on closes the control connection before the error is rethrown.
    try {
        m.FControl.Open(m.FIo.ConnectToHost(Host, Port));

        int code = m.FControl.ReadFinalReply();
        if (code != 220) throw EFtpReplyError(code, LastReply().Text);
        FGreeting = LastReply();
        if (Tls.Enabled) StartTls();

        const std::string user = Username.empty() ? "anonymous" : Username;
        code = m.FControl.Command("USER " + user);
        // 331 asks for a password; an anonymous login with no password sends "anonymous@". 230 and
        // 202 both count as logged in.
        if (code == 331)
            code = m.FControl.Command("PASS " + (Username.empty() && Password.empty() ? "anonymous@" : Password));
        if (code != 230 && code != 202) throw EFtpReplyError(code, LastReply().Text);
        FLoginReply = LastReply();
        // The login reply is put back at the end, so LastReply() after Connect shows it rather
        // than the FEAT or OPTS reply.
        const TFtpReply keep = LastReply();
        if (Tls.Enabled) {
            // The data connections go through TLS too: never a file in the clear.
            for (const char* command : {"PBSZ 0", "PROT P"}) {
                code = m.FControl.Command(command);
                // Any code of 300 or more counts as a refusal and ends the connection.
                if (code >= 300)
                    throw EFtpError("The server refused " + std::string(command) + " (\"" + std::to_string(code) + " " +
                                    std::string(Trim(LastReply().Text)) +
                                    "\"); it will not encrypt the data connections.");
            }
            m.FData.UseTls(m.FTls.get(), FTlsInfo.Certificate.Sha256);
        }

        if (m.FControl.Command("FEAT") == 211) {
            const auto lines = SplitLines(LastReply().Text);
            // The first and last lines of the 211 reply are skipped as its opening and closing
            // lines; only the lines between them are kept as features.
            for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
                const std::string f(Trim(lines[i]));
                if (!f.empty()) FFeatures.push_back(f);
            }
        }
        // The reply to OPTS UTF8 is not checked: a refusal leaves names as they were.
        if (SupportsFeature("UTF8")) (void)m.FControl.Command("OPTS UTF8 ON");
        for (const auto& f : FFeatures) {
            if (!SameTextAscii(std::string_view(f).substr(0, 4), "MLST")) continue;
            m.FMlsd = true;
            // the unique fact lets a folder walk recognise a folder it has seen
            const std::string lower = AsciiLower(f);
            const auto u = lower.find("unique");
            // Sent only when "unique" is offered but not already selected (no '*' after it). It
            // selects exactly these four facts.
            if (u != std::string::npos && lower.compare(u, 7, "unique*") != 0)
                (void)m.FControl.Command("OPTS MLST type;size;modify;unique;");
        }
        m.FControl.SetLastReply(keep);
    } catch (...) {
        m.FControl.CloseControl();
        throw;
    }
}

void TFtpClient::StartTls() {
    Impl& m = *FImpl;
    // The pin is checked before AUTH TLS, so a malformed pin fails without contacting the server.
    const std::string pin = NormalizeFingerprint(Tls.PinnedFingerprint);
    if (!Tls.PinnedFingerprint.empty() && pin.empty())
        throw EFtpError("The pinned fingerprint \"" + Tls.PinnedFingerprint + "\" is not a SHA-256 fingerprint.");
    const int code = m.FControl.Command("AUTH TLS");
    if (code != 234)
        throw EFtpError("The server refused AUTH TLS (\"" + std::to_string(code) + " " +
                        std::string(Trim(LastReply().Text)) + "\"); not logging in without encryption.");
    m.FTls = std::make_unique<TTlsContext>(Tls);
    m.FControl.StartTls(*m.FTls, Host);
    TTlsSession& tls = *m.FControl.Tls();
    // TlsInfo is filled before the certificate checks, so a caller can still read the refused
    // certificate.
    FTlsInfo.Protocol = tls.Protocol();
    FTlsInfo.Cipher = tls.Cipher();
    FTlsInfo.Certificate = tls.PeerCertificate();
    FTlsInfo.VerifyError = tls.VerifyError();
    FTlsInfo.Verified = FTlsInfo.VerifyError.empty();
    // A pin takes the place of the trust store's verdict: a matching certificate is accepted even
    // when unverified, and a mismatch is refused even when verified.
    if (!pin.empty()) {
        if (FTlsInfo.Certificate.Sha256 != pin)
            throw EFtpCertificateError("The server's certificate is not the pinned one (" + pin +
                                           "); not logging in.\n" + FTlsInfo.Certificate.Describe(),
                                       FTlsInfo.Certificate);
        FTlsInfo.Pinned = true;
    } else if (!FTlsInfo.Verified) {
        throw EFtpCertificateError("The server's certificate is not trusted (" + FTlsInfo.VerifyError +
                                       "); not logging in.\n" + FTlsInfo.Certificate.Describe() +
                                       "\nIf this is the server's certificate, pin its fingerprint to trust it.",
                                   FTlsInfo.Certificate);
    }
    // Marked active only once the certificate has been accepted.
    FTlsInfo.Active = true;
}

void TFtpClient::Disconnect() {
    Impl& m = *FImpl;
    if (!m.FControl.IsOpen()) return;
    const int keep = ReadTimeoutMs;
    try {
        // The public ReadTimeoutMs is lowered to at most 2000 ms for QUIT and restored on every
        // path out.
        ReadTimeoutMs = std::min(ReadTimeoutMs, 2000);
        (void)m.FControl.Command("QUIT");
    } catch (const EFtpConnClosedGracefully&) {
        // a server may close at once after QUIT
    } catch (...) {
        ReadTimeoutMs = keep;
        m.FControl.CloseControl();
        throw;
    }
    ReadTimeoutMs = keep;
    m.FControl.CloseControl();
}

int TFtpClient::SendCmd(const std::string& command) { return FImpl->FControl.Checked(command); }

void TFtpClient::ChangeDir(const std::string& dir) { FImpl->FControl.Checked("CWD " + dir); }
void TFtpClient::ChangeDirUp() { FImpl->FControl.Checked("CDUP"); }
void TFtpClient::MakeDir(const std::string& dir) { FImpl->FControl.Checked("MKD " + dir); }
void TFtpClient::RemoveDir(const std::string& dir) { FImpl->FControl.Checked("RMD " + dir); }
void TFtpClient::Delete(const std::string& name) { FImpl->FControl.Checked("DELE " + name); }

// All three commands are sent before any reply is read, and every reply is read before anything is
// thrown, so the control connection stays in step with the commands.
void TFtpClient::Rename(const std::string& from, const std::string& to, const std::string& first, int* firstCode) {
    TControlChannel& c = FImpl->FControl;
    // Sent together, answered in order: one round trip instead of three.
    if (!first.empty()) c.SendLine(first);
    c.SendLine("RNFR " + from);
    c.SendLine("RNTO " + to);
    if (!first.empty()) {
        const int code = c.ReadFinalReply();
        // The first command's code is only reported; it never causes a throw.
        if (firstCode) *firstCode = code;
    }
    const int rnfr = c.ReadFinalReply();
    const TFtpReply rnfrReply = LastReply();
    const int rnto = c.ReadFinalReply();
    if (rnfr != 350) {
        // RNTO's reply was read after RNFR's, so LastReply is set back to the RNFR reply that the
        // error describes.
        c.SetLastReply(rnfrReply);
        throw EFtpReplyError(rnfr, rnfrReply.Text);
    }
    if (rnto >= 400) throw EFtpReplyError(rnto, LastReply().Text);
}

// Takes the first quoted string and turns doubled quotes into one, e.g. "/a""b" is current gives
// /a"b. Without a quote the whole trimmed text is returned; an unclosed quote runs to the end of
// the text.
std::string TFtpClient::RetrieveCurrentDir() {
    FImpl->FControl.Checked("PWD");
    const std::string& t = LastReply().Text;
    const auto open = t.find('"');
    if (open == std::string::npos) return std::string(Trim(t));
    std::string dir;
    for (std::size_t i = open + 1; i < t.size(); ++i) {
        if (t[i] == '"') {
            if (i + 1 < t.size() && t[i + 1] == '"') {
                dir += '"';
                ++i;
                continue;
            }
            break;
        }
        dir += t[i];
    }
    return dir;
}

int64_t TFtpClient::Size(const std::string& name) {
    try {
        FImpl->FData.EnsureType(TFtpTransferType::ftBinary);
        FImpl->FControl.Checked("SIZE " + name);
        const std::string v(Trim(LastReply().Text));
        // Fewer than 19 digits keeps stoll within int64_t: 18 nines is below 9.22e18.
        return AllDigits(v) && v.size() < 19 ? std::stoll(v) : -1;
    } catch (const EFtpReplyError&) {
        return -1;
    }
}

TDateTime TFtpClient::FileDate(const std::string& name) {
    try {
        FImpl->FControl.Checked("MDTM " + name);
    } catch (const EFtpReplyError&) {
        return 0;
    }
    return ParseFtpTimestamp(Trim(LastReply().Text));
}

void TFtpClient::SetTransferType(TFtpTransferType type) {
    TransferType = type;
    // The type is always stored for later transfers, but it is sent to the server only while
    // connected.
    if (Connected()) FImpl->FData.EnsureType(type);
}

void TFtpClient::Put(const std::filesystem::path& localFile, const std::string& remoteName) {
    Impl& m = *FImpl;
    std::ifstream in(localFile, std::ios::binary);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(localFile, ec))
        throw EFtpError("Cannot open local file \"" + localFile.string() + "\"");
    // If file_size fails, ec is set and the work notifications announce 0 as the expected size.
    const auto fileSize = std::filesystem::file_size(localFile, ec);
    m.FData.EnsureType(TransferType);
    const bool ascii = TransferType == TFtpTransferType::ftASCII;
    m.FData.Transfer("STOR " + remoteName, [&](const TDataLink& link) {
        std::vector<char> buf(kChunk);
        std::string converted;
        int64_t done = 0;
        char prev = 0;
        if (OnWorkBegin) OnWorkBegin(TWorkMode::wmWrite, ec ? 0 : int64_t(fileSize));
        while (in) {
            // Abort is checked once per chunk, so a requested abort ends the upload before the
            // next read.
            m.FData.CheckAbort();
            in.read(buf.data(), std::streamsize(buf.size()));
            const auto n = std::size_t(in.gcount());
            if (n == 0) break;
            if (ascii) {
                converted.clear();
                for (std::size_t i = 0; i < n; ++i) {
                    // A bare LF gets a CR before it. prev carries over between chunks, so a CRLF
                    // split across two chunks is not doubled. For example, "a\nb\r\n" is sent as
                    // "a\r\nb\r\n". The progress count is in local bytes, before conversion.
                    if (buf[i] == '\n' && prev != '\r') converted += '\r';
                    converted += buf[i];
                    prev = buf[i];
                }
                m.FIo.SendAll(link.Fd, link.Tls, converted.data(), converted.size());
            } else {
                m.FIo.SendAll(link.Fd, link.Tls, buf.data(), n);
            }
            done += int64_t(n);
            if (OnWork) OnWork(TWorkMode::wmWrite, done);
        }
        // The loop stops at end of file or on a failed read; only bad() counts as a read error.
        if (in.bad()) throw EFtpError("Cannot read local file \"" + localFile.string() + "\"");
        if (OnWorkEnd) OnWorkEnd(TWorkMode::wmWrite);
    });
}

void TFtpClient::Get(const std::string& remoteName, const std::filesystem::path& localFile, bool canOverwrite) {
    Impl& m = *FImpl;
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status makes a dangling link count as existing.
    if (fs::exists(fs::symlink_status(localFile, ec)) && !canOverwrite)
        throw EFtpFileExists("File \"" + localFile.string() + "\" already exists.");
    // Written through the durable writer: a broken transfer never leaves half
    // a file under the real name, and a finished one is on disk.
    const auto asFtpError = [](const EKestError& e) { return EFtpError(e.what()); };
    std::optional<TDurableFile> out;
    try {
        out.emplace(localFile);
    } catch (const EFtpError&) {
        throw;
    } catch (const EKestError& e) {
        throw asFtpError(e);
    }
    const auto write = [&](std::string_view bytes) {
        try {
            out->Append(bytes);
        } catch (const EFtpError&) {
            throw;
        } catch (const EKestError& e) {
            throw asFtpError(e);
        }
    };
    const bool ascii = TransferType == TFtpTransferType::ftASCII;
    // The expected size for the work notifications: from SIZE, as few
    // servers announce it in their 150 reply.
    int64_t announced = !ascii && SupportsFeature("SIZE") ? std::max<int64_t>(0, Size(remoteName)) : 0;
    m.FData.EnsureType(TransferType);
    bool pendingCr = false;
    m.FData.Transfer(
        "RETR " + remoteName,
        [&](const TDataLink& link) {
            m.FData.Receive(link, TWorkMode::wmRead, announced, [&](const char* p, std::size_t n) {
                if (ascii) {
                    std::string s;
                    for (std::size_t i = 0; i < n; ++i) {
                        // CRLF becomes LF and a lone CR is kept. pendingCr holds a CR back until
                        // the next byte is seen, even across chunks. For example, "a\r\nb\rc" is
                        // written as "a\nb\rc".
                        if (pendingCr && p[i] != '\n') s += '\r';
                        pendingCr = p[i] == '\r';
                        if (!pendingCr) s += p[i];
                    }
                    write(s);
                } else {
                    write(std::string_view(p, n));
                }
            });
        },
        &announced);
    // A CR held back at the very end of the data is still written.
    if (pendingCr) write("\r");
    try {
        // Reached only when the transfer returned normally, so a failed download is never
        // committed.
        out->Commit();
    } catch (const EKestError& e) {
        throw asFtpError(e);
    }
}

void TFtpClient::List(const std::string& dir, bool allowMlsd) {
    Impl& m = *FImpl;
    std::string text;
    auto body = [&](const TDataLink& link) {
        m.FData.Receive(link, TWorkMode::wmRead, 0, [&](const char* p, std::size_t n) {
            // Checked before appending, so the text never grows past the cap.
            if (text.size() + n > kMaxListingBytes) throw EFtpError("The folder listing is larger than 64 MB.");
            text.append(p, n);
        });
    };
    if (m.FMlsd && allowMlsd) {
        try {
            m.FData.Transfer(dir.empty() ? std::string("MLSD") : "MLSD " + dir, body);
            FListResult = ParseListing(text, true, NowLocal());
            return;
        } catch (const EFtpReplyError& e) {
            if (e.Code != 500 && e.Code != 502) throw;
            // Only 500 and 502 count as MLSD being missing. The partial text is cleared so the
            // LIST output starts fresh.
            m.FMlsd = false;  // announced but not there: fall back for good
            text.clear();
        }
    }
    // LIST takes no path on every server ("LIST -a dir" means a folder named
    // "-a dir" to some): list from inside the folder instead.
    std::string back;
    if (!dir.empty()) {
        back = RetrieveCurrentDir();
        ChangeDir(dir);
    }
    try {
        if (!m.FListAllRefused) {
            try {
                m.FData.Transfer("LIST -a", body);
            } catch (const EFtpReplyError& e) {
                // Only 5xx is read as the option being refused; 4xx is thrown. Once refused, plain
                // LIST is used for the rest of the connection.
                if (e.Code < 500) throw;
                m.FListAllRefused = true;
                text.clear();
            }
        }
        if (m.FListAllRefused) m.FData.Transfer("LIST", body);
    } catch (...) {
        // On failure, returning to the earlier folder is tried only while still connected, and its
        // own errors are ignored so that the original error is the one thrown.
        if (!dir.empty() && Connected()) {
            try {
                ChangeDir(back);
            } catch (const EFtpError&) {
            }
        }
        throw;
    }
    if (!dir.empty()) ChangeDir(back);
    // FListResult is replaced only here and on the MLSD path, after a whole listing has arrived.
    FListResult = ParseListing(text, false, NowLocal());
}

bool TFtpClient::MlstEntry(const std::string& path, TFtpListEntry& out) {
    if (!SupportsFeature("MLST")) return false;
    try {
        FImpl->FControl.Checked(path.empty() ? std::string("MLST") : "MLST " + path);
    } catch (const EFtpReplyError&) {
        return false;
    }
    // Each reply line, with one leading blank removed, is tried in turn; the first that
    // ParseMlsdLine accepts fills `out`.
    for (const auto& line : SplitLines(LastReply().Text)) {
        std::string_view l = line;
        if (!l.empty() && l.front() == ' ') l.remove_prefix(1);
        if (ParseMlsdLine(l, out)) return true;
    }
    return false;
}

void TFtpClient::Abort() {
    Impl& m = *FImpl;
    if (m.FData.InTransfer()) {
        // During a transfer, only a flag is set; the transfer's own waits and chunk loop see it
        // and end the transfer.
        m.FData.RequestAbort();
        return;
    }
    if (!Connected()) return;
    try {
        (void)m.FControl.Command("ABOR");
    } catch (const EFtpReplyError&) {
    }
}

bool TFtpClient::SupportsVerification() const {
    VerifyPlan plan;
    return PlanVerification(*this, plan);
}

bool TFtpClient::VerifyFile(const std::filesystem::path& localFile, const std::string& remoteName) {
    VerifyPlan plan;
    // PlanVerification picks the command. Without WholeLinePath, a name with a blank would be
    // split by the server, so it is refused before anything is sent.
    if (!PlanVerification(*this, plan)) throw EFtpNotVerifiable("The server offers no checksum command.");
    if (!plan.WholeLinePath && remoteName.find(' ') != std::string::npos)
        throw EFtpNotVerifiable("The server's " + plan.Command + " cannot take a name with blanks.");
    // The hash option goes out first. The local checksum is then computed before the remote
    // command runs.
    if (!plan.HashOption.empty()) FImpl->FControl.Checked(plan.HashOption);
    const std::string local = FileChecksumHex(plan.Kind, localFile);
    FImpl->FControl.Checked(plan.Command + " " + remoteName);
    return ReplyDigestMatches(LastReply().Text, plan.Kind, local);
}

}  // namespace kl
