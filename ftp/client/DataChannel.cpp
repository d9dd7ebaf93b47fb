#include "ftp/client/DataChannel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

namespace kl::ftpclient {

void TDataChannel::CheckAbort() const {
    if (FInTransfer && FAbortRequested) throw EFtpAborted("Transfer aborted.");
}

void TDataChannel::EnsureType(TFtpTransferType t) {
    const int want = t == TFtpTransferType::ftBinary ? 1 : 0;
    if (FCurrentType == want) return;
    FControl.Checked(want ? "TYPE I" : "TYPE A");
    FCurrentType = want;
}

Fd TDataChannel::ConnectExtendedPassive() {
    const std::string& t = FControl.LastReply().Text;
    const auto open = t.find('(');
    const auto close = t.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos || close - open < 6)
        throw EFtpError("Malformed EPSV reply.");
    const std::string inner = t.substr(open + 1, close - open - 1);
    const char d = inner[0];
    if (inner.size() < 5 || inner[1] != d || inner[2] != d || inner.back() != d)
        throw EFtpError("Malformed EPSV reply.");
    const std::string port = inner.substr(3, inner.size() - 4);
    if (!AllDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)
        throw EFtpError("Malformed EPSV reply.");
    Addr a = FControl.Peer();  // EPSV carries no host: always the control peer
    a.SetPort(std::stoi(port));
    return FIo.ConnectTo(a);
}

Fd TDataChannel::OpenPassive() {
    if (!FEpsvFailed) {
        const int code = FControl.Command("EPSV");
        if (code == 229) {
            Fd data = ConnectExtendedPassive();
            FEpsvWorked = true;
            return data;
        }
        if (code < 500) throw EFtpReplyError(code, FControl.LastReply().Text);
        FEpsvFailed = true;
    }
    if (FControl.Peer().Family() != AF_INET) throw EFtpError("The server offers no passive mode for IPv6.");
    FControl.Checked("PASV");
    if (FControl.LastReply().Code != 227) throw EFtpError("Unexpected PASV reply.");
    // h1,h2,h3,h4,p1,p2 somewhere in the text
    const std::string& t = FControl.LastReply().Text;
    int nums[6];
    bool found = false;
    for (std::size_t i = 0; i < t.size() && !found; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i])) ||
            (i > 0 && std::isdigit(static_cast<unsigned char>(t[i - 1]))))
            continue;
        std::size_t j = i;
        int k = 0;
        for (; k < 6; ++k) {
            std::size_t s = j;
            while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])) && j - s < 4) ++j;
            if (j == s || j - s > 3) break;
            nums[k] = std::stoi(t.substr(s, j - s));
            if (nums[k] > 255) break;
            if (k < 5) {
                if (j >= t.size() || t[j] != ',') break;
                ++j;
            }
        }
        found = k == 6;
    }
    if (!found) throw EFtpError("Malformed PASV reply.");
    const std::string host = std::to_string(nums[0]) + "." + std::to_string(nums[1]) + "." + std::to_string(nums[2]) +
                             "." + std::to_string(nums[3]);
    const int port = nums[4] * 256 + nums[5];
    if (port == 0) throw EFtpError("Malformed PASV reply.");
    // A server behind NAT announces its private address. The data connection
    // goes to the server we talk to whatever it announces, which also keeps
    // anyone from steering our data elsewhere.
    if (host != FControl.Peer().Host() && host != FAnnouncedElsewhere) {
        FAnnouncedElsewhere = host;
        FOwner.AddNote("The server announced the passive address " + host + "; connecting to its address " +
                       FControl.Peer().Host() + " instead");
    }
    Addr a = FControl.Peer();
    a.SetPort(port);
    return FIo.ConnectTo(a);
}

Fd TDataChannel::OpenActive() {
    Addr a = FControl.Local();
    a.SetPort(0);
    Fd l(::socket(a.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!l.Valid()) throw EFtpError(SysError("socket"));
    if (::bind(l.Get(), reinterpret_cast<const sockaddr*>(&a.Storage), a.Len) != 0 || ::listen(l.Get(), 4) != 0)
        throw EFtpError(SysError("Cannot listen for the data connection"));
    Addr bound;
    bound.Len = sizeof bound.Storage;
    ::getsockname(l.Get(), reinterpret_cast<sockaddr*>(&bound.Storage), &bound.Len);
    if (!FEprtFailed) {
        const int code = FControl.Command("EPRT |" + std::string(a.Family() == AF_INET ? "1" : "2") + "|" +
                                          bound.Host() + "|" + std::to_string(bound.Port()) + "|");
        if (code < 300) return l;
        if (code < 500) throw EFtpReplyError(code, FControl.LastReply().Text);
        FEprtFailed = true;
    }
    if (a.Family() != AF_INET) throw EFtpError("The server offers no active mode for IPv6.");
    std::string h = bound.Host();
    for (char& c : h)
        if (c == '.') c = ',';
    FControl.Checked("PORT " + h + "," + std::to_string(bound.Port() / 256) + "," + std::to_string(bound.Port() % 256));
    return l;
}

Fd TDataChannel::AcceptData(const Fd& listener) {
    const auto deadline = FIo.Deadline(FOwner.ReadTimeoutMs);
    for (;;) {
        // The server's connection first: its final reply may come before we
        // accept, and is for after the data. A reply waiting unread (TLS
        // reads ahead) with no connection yet is a refusal.
        pollfd fds[2] = {{listener.Get(), POLLIN, 0}, {FControl.Handle(), POLLIN, 0}};
        const bool replyWaits = FControl.HasBuffered() && ::poll(fds, 1, 0) == 0;
        if (replyWaits || FIo.WaitAny(fds, 2, deadline) == 1) {
            const int code = FControl.ReadReply().Code;
            if (code >= 400) throw EFtpReplyError(code, FControl.LastReply().Text);
            continue;
        }
        Addr from;
        from.Len = sizeof from.Storage;
        Fd s(::accept4(listener.Get(), reinterpret_cast<sockaddr*>(&from.Storage), &from.Len,
                       SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!s.Valid()) continue;
        if (from.Host() == FControl.Peer().Host()) return s;
        // someone else tries to slip data in or out: refuse
    }
}

void TDataChannel::Transfer(const std::string& command, const std::function<void(const TDataLink& link)>& body,
                            int64_t* announcedSize) {
    const bool upload = command.compare(0, 5, "STOR ") == 0;
    Fd data, listener;
    bool pipelined = false;
    if (FOwner.Passive && FEpsvWorked) {
        // A server known to take EPSV gets it together with the command: one
        // round trip less per transfer. It waits for our data connection.
        FControl.SendLine("EPSV");
        FControl.SendLine(command);
        if (FControl.ReadFinalReply() == 229) {
            try {
                data = ConnectExtendedPassive();
            } catch (...) {
                AbortOnServer();  // the command waits for a connection that never comes
                throw;
            }
            pipelined = true;
        } else {
            (void)FControl.ReadFinalReply();  // the command's refusal: no data connection
            FEpsvWorked = false;              // back to one step at a time
        }
    }
    if (!pipelined) {
        if (FOwner.Passive)
            data = OpenPassive();
        else
            listener = OpenActive();
        FControl.SendLine(command);
    }
    int code = FControl.ReadReply().Code;
    if (code >= 400) throw EFtpReplyError(code, FControl.LastReply().Text);
    if (code >= 200) return;  // nothing to move (some servers for an empty listing)
    if (announcedSize) {
        const std::string& t = FControl.LastReply().Text;
        const auto open = t.rfind('(');
        if (open != std::string::npos) {
            const auto sp = t.find(' ', open);
            const std::string num = t.substr(open + 1, sp == std::string::npos ? 0 : sp - open - 1);
            if (AllDigits(num) && num.size() < 18 && t.compare(sp, 6, " bytes") == 0) *announcedSize = std::stoll(num);
        }
    }
    if (!FOwner.Passive) data = AcceptData(listener);
    listener.Reset();
    std::unique_ptr<TTlsSession> tls;
    FInTransfer = true;
    FAbortRequested = false;
    try {
        if (FTls) tls = SecureData(data);
        body(TDataLink{data.Get(), tls.get()});
        if (tls) CloseSecure(data, *tls, upload);
    } catch (...) {
        FInTransfer = false;
        tls.reset();
        data.Reset();
        AbortOnServer();
        throw;
    }
    FInTransfer = false;
    tls.reset();
    if (FOwner.Passive || data.Valid()) ::shutdown(data.Get(), SHUT_WR);
    data.Reset();
    code = FControl.ReadFinalReply();
    if (code >= 400) throw EFtpReplyError(code, FControl.LastReply().Text);
}

std::unique_ptr<TTlsSession> TDataChannel::SecureData(const Fd& data) {
    auto tls = std::make_unique<TTlsSession>(*FTls, data.Get(), std::string(), FControl.Tls());
    FIo.Handshake(data.Get(), *tls);
    // A resumed session is the control connection's; a fresh one must show
    // the same certificate, or someone else answers on the data port.
    if (!tls->Resumed() && tls->PeerCertificate().Sha256 != FFingerprint)
        throw EFtpError("The data connection showed a certificate other than the server's; closed.");
    return tls;
}

void TDataChannel::CloseSecure(const Fd& data, TTlsSession& tls, bool upload) {
    const auto deadline = FIo.Deadline(FOwner.ReadTimeoutMs);
    short waitFor = 0;
    while (!tls.SendClose(waitFor))
        if (waitFor != 0) FIo.Wait(data.Get(), waitFor, deadline);
    if (!upload) return;  // the server's close alert came with the end of the data
    ::shutdown(data.Get(), SHUT_WR);
    // Read through the session: the server's new session tickets come this
    // way, and the next data connection resumes with one of them.
    char buf[4096];
    for (;;) {
        if (FControl.HasBuffered()) return;
        pollfd fds[2] = {{data.Get(), POLLIN, 0}, {FControl.Handle(), POLLIN, 0}};
        if (FIo.WaitAny(fds, 2, deadline) == 1) return;  // the final reply: the server has it all
        try {
            short waitFor = 0;
            while (tls.Read(buf, sizeof buf, waitFor) > 0) {
            }
            if (waitFor == 0) return;  // the end of the stream
        } catch (const EFtpError&) {
            return;
        }
    }
}

void TDataChannel::AbortOnServer() noexcept {
    // The transfer's own reply (426 or a late 226) may come before ABOR's;
    // read until ABOR's so the next command meets its own reply.
    const int keep = FOwner.ReadTimeoutMs;
    FOwner.ReadTimeoutMs = std::min(keep, 5000);
    try {
        FControl.SendLine("ABOR");
        for (int replies = 0; replies < 3; ++replies) {
            const int c = FControl.ReadReply().Code;
            if (c == 225 || (c == 226 && replies > 0) || (c >= 500 && c != 550)) break;
        }
    } catch (...) {
        FControl.CloseControl();  // no telling where the replies stand: start afresh
    }
    FOwner.ReadTimeoutMs = keep;
}

void TDataChannel::Receive(const TDataLink& link, TWorkMode mode, int64_t expected,
                           const std::function<void(const char*, std::size_t)>& sink) {
    std::vector<char> buf(kChunk);
    int64_t done = 0;
    if (FOwner.OnWorkBegin) FOwner.OnWorkBegin(mode, expected);
    for (;;) {
        CheckAbort();
        const std::size_t n = FIo.ReadSome(link.Fd, link.Tls, buf.data(), buf.size(), "Receiving data failed");
        if (n == 0) break;
        sink(buf.data(), n);
        done += int64_t(n);
        if (FOwner.OnWork) FOwner.OnWork(mode, done);
    }
    if (FOwner.OnWorkEnd) FOwner.OnWorkEnd(mode);
}

}  // namespace kl::ftpclient
