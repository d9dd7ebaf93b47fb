/*
 * Reads and writes the FTP control connection, over a plain socket or, once StartTls has run, a
 * TLS session. ReadLine buffers raw bytes in FInput and cuts them into lines. ReadReply joins
 * those lines into one coded reply and stores it as the last reply. SendLine, ReadFinalReply,
 * Command and Checked build on these. A framing violation, an oversized reply or a hard read error
 * closes the connection through CloseControl before throwing.
 */
#include "ftp/client/ControlChannel.h"

#include <cerrno>

namespace kl::ftpclient {
namespace {

constexpr std::size_t kMaxReplyLine = 8192;      // one reply line
constexpr std::size_t kMaxReplyBytes = 1 << 20;  // one whole multi-line reply

}  // namespace

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

void TControlChannel::Open(Fd socket) {
    FSocket = std::move(socket);
    // getpeername and getsockname take the length in and give it back, so it must start at the
    // storage size.
    FPeer.Len = sizeof FPeer.Storage;
    ::getpeername(FSocket.Get(), reinterpret_cast<sockaddr*>(&FPeer.Storage), &FPeer.Len);
    FLocal.Len = sizeof FLocal.Storage;
    ::getsockname(FSocket.Get(), reinterpret_cast<sockaddr*>(&FLocal.Storage), &FLocal.Len);
}

void TControlChannel::CloseControl() noexcept {
    FTls.reset();
    FSocket.Reset();
    FInput.clear();
}

void TControlChannel::StartTls(TTlsContext& context, const std::string& host) {
    FInput.clear();  // nothing may come before the handshake
    FTls = std::make_unique<TTlsSession>(context, FSocket.Get(), host, nullptr);
    FIo.Handshake(FSocket.Get(), *FTls);
}

bool TControlChannel::StillOpen() noexcept {
    if (!FSocket.Valid()) return false;
    if (HasBuffered()) return true;
    // A server that hung up (idle timeout, restart) shows as an orderly end
    // of the stream; notice it without consuming anything.
    pollfd p{FSocket.Get(), POLLIN, 0};
    // The zero timeout only checks whether something is readable right now. With TLS, Peek
    // returning 0 means the peer has ended the session.
    if (::poll(&p, 1, 0) > 0 && FTls) {
        // Over TLS the close alert comes first: let the session look (what
        // it reads stays buffered for the next reply).
        try {
            if (FTls->Peek() == 0) {
                CloseControl();
                return false;
            }
        } catch (const EFtpError&) {
            CloseControl();
            return false;
        }
    } else if (p.revents != 0) {
        // Without TLS, MSG_PEEK leaves the byte in place for ReadLine. A result of 0 means the
        // server closed the connection; EAGAIN or EINTR only mean nothing is there yet.
        char c;
        const ssize_t n = ::recv(FSocket.Get(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            CloseControl();
            return false;
        }
    }
    return true;
}

std::string TControlChannel::ReadLine() {
    for (;;) {
        const auto nl = FInput.find('\n');
        // A newline counts only within the first 8192 bytes. A newline at offset 9000, with more
        // bytes buffered, falls through to the size check and closes the connection.
        if (nl != std::string::npos && nl <= kMaxReplyLine) {
            std::string line = FInput.substr(0, nl);
            FInput.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (FInput.size() > kMaxReplyLine) {
            CloseControl();
            throw EFtpError("The server sent a reply line longer than " + std::to_string(kMaxReplyLine) +
                            " bytes; connection closed.");
        }
        char buf[4096];
        std::size_t n = 0;
        try {
            n = FIo.ReadSome(FSocket.Get(), FTls.get(), buf, sizeof buf, "Receiving failed");
        } catch (const EFtpTimeout&) {
            throw;
        } catch (const EFtpAborted&) {
            throw;
        } catch (const EFtpError&) {
            CloseControl();
            throw;
        }
        if (n == 0) {
            CloseControl();
            throw EFtpConnClosedGracefully("Connection lost: the server closed the connection.");
        }
        FInput.append(buf, n);
    }
}

const TFtpReply& TControlChannel::ReadReply() {
    std::string line = ReadLine();
    // A valid reply line is three digits followed by a space, a dash or nothing, so "220" alone is
    // a reply with empty text.
    if (line.size() < 3 || !AllDigits(line.substr(0, 3)) || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
        CloseControl();
        throw EFtpError("The server sent a malformed reply; connection closed.");
    }
    TFtpReply reply;
    reply.Code = std::stoi(line.substr(0, 3));
    reply.Text = line.size() > 4 ? line.substr(4) : std::string();
    if (line.size() > 3 && line[3] == '-') {
        const std::string code = line.substr(0, 3);
        std::size_t total = line.size();
        for (;;) {
            std::string next = ReadLine();
            // Each line, plus the newline that joins it, counts against the 1 MiB bound.
            total += next.size() + 1;
            if (total > kMaxReplyBytes) {
                CloseControl();
                throw EFtpError("The server sent a reply longer than 1 MB; connection closed.");
            }
            // Only a line with the same code followed by a space, or nothing, ends the reply. The
            // lines "211-Features:", " MDTM" and "211 End" give the Text "Features:\n MDTM\nEnd".
            const bool last = next.size() >= 3 && next.compare(0, 3, code) == 0 && (next.size() == 3 || next[3] == ' ');
            const bool coded = next.size() >= 4 && next.compare(0, 3, code) == 0 && next[3] == '-';
            reply.Text += '\n';
            reply.Text += (last || coded) ? (next.size() > 4 ? next.substr(4) : std::string()) : next;
            if (last) break;
        }
    }
    // The returned reference points at FLastReply, so it changes with the next read or
    // SetLastReply.
    FLastReply = std::move(reply);
    return FLastReply;
}

void TControlChannel::SendLine(const std::string& command) {
    if (!FSocket.Valid()) throw EFtpError("Not connected.");
    // The three-byte length keeps the NUL, where a plain C string would stop.
    if (command.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw EFtpError("Refusing a name with a line break or NUL character.");
    const std::string line = command + "\r\n";
    FIo.SendAll(FSocket.Get(), FTls.get(), line.data(), line.size());
}

int TControlChannel::ReadFinalReply() {
    int code = ReadReply().Code;
    while (code < 200) code = ReadReply().Code;
    return code;
}

int TControlChannel::Command(const std::string& command) {
    SendLine(command);
    return ReadFinalReply();
}

int TControlChannel::Checked(const std::string& command) {
    const int code = Command(command);
    if (code >= 400) throw EFtpReplyError(code, FLastReply.Text);
    return code;
}

}  // namespace kl::ftpclient
