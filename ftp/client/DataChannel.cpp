#include "ftp/client/DataChannel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

namespace kl::ftpclient {

void TDataChannel::CheckAbort() const {
    if (inTransfer && abortRequested) throw EFtpError("Transfer aborted.");
}

void TDataChannel::EnsureType(TFtpTransferType t) {
    const int want = t == TFtpTransferType::ftBinary ? 1 : 0;
    if (curType == want) return;
    control.Checked(want ? "TYPE I" : "TYPE A");
    curType = want;
}

Fd TDataChannel::OpenPassive() {
    if (!epsvFailed) {
        const int code = control.Command("EPSV");
        if (code == 229) {
            const std::string& t = control.LastReply().Text;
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
            Addr a = control.Peer();  // EPSV carries no host: always the control peer
            a.setPort(std::stoi(port));
            return io.ConnectTo(a);
        }
        if (code < 500) throw EFtpReplyError(code, control.LastReply().Text);
        epsvFailed = true;
    }
    if (control.Peer().family() != AF_INET) throw EFtpError("The server offers no passive mode for IPv6.");
    control.Checked("PASV");
    if (control.LastReply().Code != 227) throw EFtpError("Unexpected PASV reply.");
    // h1,h2,h3,h4,p1,p2 somewhere in the text
    const std::string& t = control.LastReply().Text;
    int nums[6];
    bool found = false;
    for (std::size_t i = 0; i < t.size() && !found; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i])) || (i > 0 && std::isdigit(static_cast<unsigned char>(t[i - 1]))))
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
    const std::string host = std::to_string(nums[0]) + "." + std::to_string(nums[1]) + "." +
                             std::to_string(nums[2]) + "." + std::to_string(nums[3]);
    if (host != control.Peer().host())
        throw EFtpError("Refusing the passive address " + host + ": it is not the server's address " +
                        control.Peer().host() + ".");
    const int port = nums[4] * 256 + nums[5];
    if (port == 0) throw EFtpError("Malformed PASV reply.");
    Addr a = control.Peer();
    a.setPort(port);
    return io.ConnectTo(a);
}

Fd TDataChannel::OpenActive() {
    Addr a = control.Local();
    a.setPort(0);
    Fd l(::socket(a.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!l.valid()) throw EFtpError(SysError("socket"));
    if (::bind(l.get(), reinterpret_cast<const sockaddr*>(&a.ss), a.len) != 0 || ::listen(l.get(), 4) != 0)
        throw EFtpError(SysError("Cannot listen for the data connection"));
    Addr bound;
    bound.len = sizeof bound.ss;
    ::getsockname(l.get(), reinterpret_cast<sockaddr*>(&bound.ss), &bound.len);
    if (!eprtFailed) {
        const int code = control.Command("EPRT |" + std::string(a.family() == AF_INET ? "1" : "2") + "|" +
                                         bound.host() + "|" + std::to_string(bound.port()) + "|");
        if (code < 300) return l;
        if (code < 500) throw EFtpReplyError(code, control.LastReply().Text);
        eprtFailed = true;
    }
    if (a.family() != AF_INET) throw EFtpError("The server offers no active mode for IPv6.");
    std::string h = bound.host();
    for (char& c : h)
        if (c == '.') c = ',';
    control.Checked("PORT " + h + "," + std::to_string(bound.port() / 256) + "," + std::to_string(bound.port() % 256));
    return l;
}

Fd TDataChannel::AcceptData(const Fd& listener) {
    const auto deadline = io.Deadline(owner.ReadTimeoutMs);
    for (;;) {
        pollfd fds[2] = {{listener.get(), POLLIN, 0}, {control.Handle(), POLLIN, 0}};
        if (io.WaitAny(fds, 2, deadline) == 1) {
            const int code = control.ReadReply().Code;
            if (code >= 400) throw EFtpReplyError(code, control.LastReply().Text);
            continue;
        }
        Addr from;
        from.len = sizeof from.ss;
        Fd s(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&from.ss), &from.len,
                       SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!s.valid()) continue;
        if (from.host() == control.Peer().host()) return s;
        // someone else tries to slip data in or out: refuse
    }
}

void TDataChannel::Transfer(const std::string& command, const std::function<void(int dataFd)>& body,
                            int64_t* announcedSize) {
    Fd data, listener;
    if (owner.Passive) data = OpenPassive();
    else listener = OpenActive();
    control.SendLine(command);
    int code = control.ReadReply().Code;
    if (code >= 400) throw EFtpReplyError(code, control.LastReply().Text);
    if (code >= 200) return;  // nothing to move (some servers for an empty listing)
    if (announcedSize) {
        const std::string& t = control.LastReply().Text;
        const auto open = t.rfind('(');
        if (open != std::string::npos) {
            const auto sp = t.find(' ', open);
            const std::string num = t.substr(open + 1, sp == std::string::npos ? 0 : sp - open - 1);
            if (AllDigits(num) && num.size() < 18 && t.compare(sp, 6, " bytes") == 0)
                *announcedSize = std::stoll(num);
        }
    }
    if (!owner.Passive) data = AcceptData(listener);
    listener.reset();
    inTransfer = true;
    abortRequested = false;
    try {
        body(data.get());
    } catch (...) {
        inTransfer = false;
        data.reset();
        // The transfer's own reply (426 or a late 226) may come before
        // ABOR's; read until ABOR's so the next command meets its own reply.
        const int keep = owner.ReadTimeoutMs;
        owner.ReadTimeoutMs = std::min(keep, 5000);
        try {
            control.SendLine("ABOR");
            for (int replies = 0; replies < 3; ++replies) {
                const int c = control.ReadReply().Code;
                if (c == 225 || (c == 226 && replies > 0) || (c >= 500 && c != 550)) break;
            }
        } catch (...) {
            control.CloseControl();  // no telling where the replies stand: start afresh
        }
        owner.ReadTimeoutMs = keep;
        throw;
    }
    inTransfer = false;
    if (owner.Passive || data.valid()) ::shutdown(data.get(), SHUT_WR);
    data.reset();
    code = control.ReadFinalReply();
    if (code >= 400) throw EFtpReplyError(code, control.LastReply().Text);
}

void TDataChannel::Receive(int fd, TWorkMode mode, int64_t expected,
                           const std::function<void(const char*, std::size_t)>& sink) {
    std::vector<char> buf(kChunk);
    int64_t done = 0;
    if (owner.OnWorkBegin) owner.OnWorkBegin(mode, expected);
    for (;;) {
        CheckAbort();
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                io.Wait(fd, POLLIN, io.Deadline(owner.ReadTimeoutMs));
                continue;
            }
            throw EFtpError(SysError("Receiving data failed"));
        }
        sink(buf.data(), std::size_t(n));
        done += n;
        if (owner.OnWork) owner.OnWork(mode, done);
    }
    if (owner.OnWorkEnd) owner.OnWorkEnd(mode);
}

}  // namespace kl::ftpclient
