#include "ftp/client/FtpClient.h"

#include "common/StringList.h"
#include "ftp/client/Checksum.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

namespace kl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxReplyLine = 8192;        // one reply line
constexpr std::size_t kMaxReplyBytes = 1 << 20;    // one whole multi-line reply
constexpr std::size_t kMaxListingBytes = 64u << 20;
constexpr std::size_t kChunk = 256 * 1024;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~Fd() { reset(); }
    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Addr {
    sockaddr_storage ss{};
    socklen_t len = 0;

    [[nodiscard]] int family() const { return ss.ss_family; }
    [[nodiscard]] std::string host() const {
        char buf[INET6_ADDRSTRLEN] = {};
        if (family() == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
        else if (family() == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_addr, buf, sizeof buf);
        return buf;
    }
    [[nodiscard]] int port() const {
        if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&ss)->sin_port);
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_port);
    }
    void setPort(int p) {
        if (family() == AF_INET) reinterpret_cast<sockaddr_in*>(&ss)->sin_port = htons(uint16_t(p));
        else reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port = htons(uint16_t(p));
    }
};

std::string SysError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsHex(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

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

struct TFtpClient::Impl {
    explicit Impl(TFtpClient& o) : owner(o) {}

    TFtpClient& owner;
    Fd ctrl;
    std::string rbuf;
    Addr peer, local;
    bool epsvFailed = false, eprtFailed = false, mlsd = false;
    int curType = -1;  // unknown until the first TYPE
    bool inTransfer = false, abortRequested = false;

    void CloseControl() noexcept {
        ctrl.reset();
        rbuf.clear();
    }

    [[nodiscard]] Clock::time_point Deadline(int ms) const {
        return Clock::now() + std::chrono::milliseconds(ms);
    }

    void CheckAbort() const {
        if (inTransfer && abortRequested) throw EFtpError("Transfer aborted.");
    }

    // Waits until one of `fds` is ready; returns the index of the first ready one.
    std::size_t WaitAny(pollfd* fds, std::size_t n, Clock::time_point deadline) {
        for (;;) {
            CheckAbort();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) throw EFtpTimeout("Timed out waiting for the server.");
            const int slice = int(std::min<long long>(left, std::max(1, owner.IdleIntervalMs)));
            for (std::size_t i = 0; i < n; ++i) fds[i].revents = 0;
            const int r = ::poll(fds, nfds_t(n), slice);
            if (r > 0) {
                for (std::size_t i = 0; i < n; ++i)
                    if (fds[i].revents != 0) return i;
            }
            if (r < 0 && errno != EINTR) throw EFtpError(SysError("poll"));
            if (r == 0 && owner.OnIdle) owner.OnIdle();
        }
    }

    void Wait(int fd, short events, Clock::time_point deadline) {
        pollfd p{fd, events, 0};
        WaitAny(&p, 1, deadline);
    }

    void SendAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n > 0) {
                data += n;
                size -= std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Wait(fd, POLLOUT, Deadline(owner.ReadTimeoutMs));
                continue;
            }
            throw EFtpError(SysError("Sending failed"));
        }
    }

    Fd ConnectTo(const Addr& addr) {
        Fd s(::socket(addr.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!s.valid()) throw EFtpError(SysError("socket"));
        if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr.ss), addr.len) != 0) {
            if (errno != EINPROGRESS) throw EFtpError(SysError("Could not connect to " + addr.host()));
            Wait(s.get(), POLLOUT, Deadline(owner.ConnectTimeoutMs));
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                errno = err;
                throw EFtpError(SysError("Could not connect to " + addr.host()));
            }
        }
        const int one = 1;
        ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return s;
    }

    std::string ReadLine() {
        for (;;) {
            const auto nl = rbuf.find('\n');
            if (nl != std::string::npos && nl <= kMaxReplyLine) {
                std::string line = rbuf.substr(0, nl);
                rbuf.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            if (rbuf.size() > kMaxReplyLine) {
                CloseControl();
                throw EFtpError("The server sent a reply line longer than " + std::to_string(kMaxReplyLine) +
                                " bytes; connection closed.");
            }
            Wait(ctrl.get(), POLLIN, Deadline(owner.ReadTimeoutMs));
            char buf[4096];
            const ssize_t n = ::recv(ctrl.get(), buf, sizeof buf, 0);
            if (n == 0) {
                CloseControl();
                throw EFtpConnClosedGracefully("Connection closed gracefully.");
            }
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                const std::string msg = SysError("Receiving failed");
                CloseControl();
                throw EFtpError(msg);
            }
            rbuf.append(buf, std::size_t(n));
        }
    }

    // One reply, multi-line ones whole; it becomes the last reply.
    const TFtpReply& ReadReply() {
        std::string line = ReadLine();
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
                total += next.size() + 1;
                if (total > kMaxReplyBytes) {
                    CloseControl();
                    throw EFtpError("The server sent a reply longer than 1 MB; connection closed.");
                }
                const bool last = next.size() >= 3 && next.compare(0, 3, code) == 0 &&
                                  (next.size() == 3 || next[3] == ' ');
                const bool coded = next.size() >= 4 && next.compare(0, 3, code) == 0 && next[3] == '-';
                reply.Text += '\n';
                reply.Text += (last || coded) ? (next.size() > 4 ? next.substr(4) : std::string()) : next;
                if (last) break;
            }
        }
        owner.lastReply_ = std::move(reply);
        return owner.lastReply_;
    }

    void SendLine(const std::string& command) {
        if (!ctrl.valid()) throw EFtpError("Not connected.");
        if (command.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            throw EFtpError("Refusing a name with a line break or NUL character.");
        const std::string line = command + "\r\n";
        SendAll(ctrl.get(), line.data(), line.size());
    }

    // Reads past preliminary (1xx) replies; returns the final code unjudged.
    int ReadFinalReply() {
        int code = ReadReply().Code;
        while (code < 200) code = ReadReply().Code;
        return code;
    }

    // Sends and returns the final (non-1xx) code without judging it.
    int Command(const std::string& command) {
        SendLine(command);
        return ReadFinalReply();
    }

    int Checked(const std::string& command) {
        const int code = Command(command);
        if (code >= 400) throw EFtpReplyError(code, owner.lastReply_.Text);
        return code;
    }

    void EnsureType(TFtpTransferType t) {
        const int want = t == TFtpTransferType::ftBinary ? 1 : 0;
        if (curType == want) return;
        Checked(want ? "TYPE I" : "TYPE A");
        curType = want;
    }

    Fd OpenPassive() {
        if (!epsvFailed) {
            const int code = Command("EPSV");
            if (code == 229) {
                const std::string& t = owner.lastReply_.Text;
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
                Addr a = peer;  // EPSV carries no host: always the control peer
                a.setPort(std::stoi(port));
                return ConnectTo(a);
            }
            if (code < 500) throw EFtpReplyError(code, owner.lastReply_.Text);
            epsvFailed = true;
        }
        if (peer.family() != AF_INET) throw EFtpError("The server offers no passive mode for IPv6.");
        Checked("PASV");
        if (owner.lastReply_.Code != 227) throw EFtpError("Unexpected PASV reply.");
        // h1,h2,h3,h4,p1,p2 somewhere in the text
        const std::string& t = owner.lastReply_.Text;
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
        if (host != peer.host())
            throw EFtpError("Refusing the passive address " + host + ": it is not the server's address " +
                            peer.host() + ".");
        const int port = nums[4] * 256 + nums[5];
        if (port == 0) throw EFtpError("Malformed PASV reply.");
        Addr a = peer;
        a.setPort(port);
        return ConnectTo(a);
    }

    Fd OpenActive() {
        Addr a = local;
        a.setPort(0);
        Fd l(::socket(a.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!l.valid()) throw EFtpError(SysError("socket"));
        if (::bind(l.get(), reinterpret_cast<const sockaddr*>(&a.ss), a.len) != 0 || ::listen(l.get(), 4) != 0)
            throw EFtpError(SysError("Cannot listen for the data connection"));
        Addr bound;
        bound.len = sizeof bound.ss;
        ::getsockname(l.get(), reinterpret_cast<sockaddr*>(&bound.ss), &bound.len);
        if (!eprtFailed) {
            const int code = Command("EPRT |" + std::string(a.family() == AF_INET ? "1" : "2") + "|" +
                                     bound.host() + "|" + std::to_string(bound.port()) + "|");
            if (code < 300) return l;
            if (code < 500) throw EFtpReplyError(code, owner.lastReply_.Text);
            eprtFailed = true;
        }
        if (a.family() != AF_INET) throw EFtpError("The server offers no active mode for IPv6.");
        std::string h = bound.host();
        for (char& c : h)
            if (c == '.') c = ',';
        Checked("PORT " + h + "," + std::to_string(bound.port() / 256) + "," + std::to_string(bound.port() % 256));
        return l;
    }

    // Waits for the server's data connection; connections from other hosts
    // are closed and waited past. An error reply on the control connection
    // ends the wait.
    Fd AcceptData(const Fd& listener) {
        const auto deadline = Deadline(owner.ReadTimeoutMs);
        for (;;) {
            pollfd fds[2] = {{listener.get(), POLLIN, 0}, {ctrl.get(), POLLIN, 0}};
            if (WaitAny(fds, 2, deadline) == 1) {
                const int code = ReadReply().Code;
                if (code >= 400) throw EFtpReplyError(code, owner.lastReply_.Text);
                continue;
            }
            Addr from;
            from.len = sizeof from.ss;
            Fd s(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&from.ss), &from.len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!s.valid()) continue;
            if (from.host() == peer.host()) return s;
            // someone else tries to slip data in or out: refuse
        }
    }

    // Runs one data transfer: opens the data channel, sends `command`,
    // lets `body` move the data and reads the final reply.
    void Transfer(const std::string& command, const std::function<void(int dataFd)>& body,
                  int64_t* announcedSize = nullptr) {
        Fd data, listener;
        if (owner.Passive) data = OpenPassive();
        else listener = OpenActive();
        SendLine(command);
        int code = ReadReply().Code;
        if (code >= 400) throw EFtpReplyError(code, owner.lastReply_.Text);
        if (code >= 200) return;  // nothing to move (some servers for an empty listing)
        if (announcedSize) {
            const std::string& t = owner.lastReply_.Text;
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
                SendLine("ABOR");
                for (int replies = 0; replies < 3; ++replies) {
                    const int c = ReadReply().Code;
                    if (c == 225 || (c == 226 && replies > 0) || (c >= 500 && c != 550)) break;
                }
            } catch (...) {
                CloseControl();  // no telling where the replies stand: start afresh
            }
            owner.ReadTimeoutMs = keep;
            throw;
        }
        inTransfer = false;
        if (owner.Passive || data.valid()) ::shutdown(data.get(), SHUT_WR);
        data.reset();
        code = ReadFinalReply();
        if (code >= 400) throw EFtpReplyError(code, owner.lastReply_.Text);
    }

    // Reads the data channel to its end, handing every chunk to `sink`.
    void Receive(int fd, TWorkMode mode, int64_t expected, const std::function<void(const char*, std::size_t)>& sink) {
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
                    Wait(fd, POLLIN, Deadline(owner.ReadTimeoutMs));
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
};

TFtpClient::TFtpClient() : impl_(std::make_unique<Impl>(*this)) {}
TFtpClient::~TFtpClient() = default;

bool TFtpClient::Connected() const noexcept {
    Impl& m = *impl_;
    if (!m.ctrl.valid()) return false;
    if (m.inTransfer || !m.rbuf.empty()) return true;
    // A server that hung up (idle timeout, restart) shows as an orderly end
    // of the stream; notice it without consuming anything.
    pollfd p{m.ctrl.get(), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
        char c;
        const ssize_t n = ::recv(m.ctrl.get(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            m.CloseControl();
            return false;
        }
    }
    return true;
}

bool TFtpClient::SupportsFeature(std::string_view name) const {
    for (const auto& f : features_) {
        const auto sp = f.find(' ');
        if (SameTextAscii(std::string_view(f).substr(0, sp), name)) return true;
    }
    return false;
}

void TFtpClient::Connect() {
    Impl& m = *impl_;
    if (m.ctrl.valid()) throw EFtpError("Already connected.");
    m.epsvFailed = m.eprtFailed = m.mlsd = false;
    m.curType = -1;
    features_.clear();
    greeting_ = loginReply_ = lastReply_ = TFtpReply{};
    try {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        const std::string port = std::to_string(Port);
        if (const int rc = ::getaddrinfo(Host.c_str(), port.c_str(), &hints, &res); rc != 0)
            throw EFtpError("Cannot resolve \"" + Host + "\": " + gai_strerror(rc));
        std::string lastError = "Could not connect to " + Host;
        for (addrinfo* ai = res; ai && !m.ctrl.valid(); ai = ai->ai_next) {
            Addr a;
            std::memcpy(&a.ss, ai->ai_addr, ai->ai_addrlen);
            a.len = ai->ai_addrlen;
            try {
                m.ctrl = m.ConnectTo(a);
            } catch (const EFtpError& e) {
                lastError = e.what();
            }
        }
        ::freeaddrinfo(res);
        if (!m.ctrl.valid()) throw EFtpError(lastError);
        m.peer.len = sizeof m.peer.ss;
        ::getpeername(m.ctrl.get(), reinterpret_cast<sockaddr*>(&m.peer.ss), &m.peer.len);
        m.local.len = sizeof m.local.ss;
        ::getsockname(m.ctrl.get(), reinterpret_cast<sockaddr*>(&m.local.ss), &m.local.len);

        int code = m.ReadFinalReply();
        if (code != 220) throw EFtpReplyError(code, lastReply_.Text);
        greeting_ = lastReply_;

        const std::string user = Username.empty() ? "anonymous" : Username;
        code = m.Command("USER " + user);
        if (code == 331) code = m.Command("PASS " + (Username.empty() && Password.empty() ? "anonymous@" : Password));
        if (code != 230 && code != 202) throw EFtpReplyError(code, lastReply_.Text);
        loginReply_ = lastReply_;
        const TFtpReply keep = lastReply_;

        if (m.Command("FEAT") == 211) {
            const auto lines = SplitLines(lastReply_.Text);
            for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
                const std::string f(Trim(lines[i]));
                if (!f.empty()) features_.push_back(f);
            }
        }
        if (SupportsFeature("UTF8")) (void)m.Command("OPTS UTF8 ON");
        for (const auto& f : features_) {
            if (!SameTextAscii(std::string_view(f).substr(0, 4), "MLST")) continue;
            m.mlsd = true;
            // the unique fact lets a folder walk recognise a folder it has seen
            const std::string lower = AsciiLower(f);
            const auto u = lower.find("unique");
            if (u != std::string::npos && lower.compare(u, 7, "unique*") != 0)
                (void)m.Command("OPTS MLST type;size;modify;unique;");
        }
        lastReply_ = keep;
    } catch (...) {
        m.CloseControl();
        throw;
    }
}

void TFtpClient::Disconnect() {
    Impl& m = *impl_;
    if (!m.ctrl.valid()) return;
    const int keep = ReadTimeoutMs;
    try {
        ReadTimeoutMs = std::min(ReadTimeoutMs, 2000);
        (void)m.Command("QUIT");
    } catch (const EFtpConnClosedGracefully&) {
        // a server may close at once after QUIT
    } catch (...) {
        ReadTimeoutMs = keep;
        m.CloseControl();
        throw;
    }
    ReadTimeoutMs = keep;
    m.CloseControl();
}

int TFtpClient::SendCmd(const std::string& command) { return impl_->Checked(command); }

void TFtpClient::ChangeDir(const std::string& dir) { impl_->Checked("CWD " + dir); }
void TFtpClient::ChangeDirUp() { impl_->Checked("CDUP"); }
void TFtpClient::MakeDir(const std::string& dir) { impl_->Checked("MKD " + dir); }
void TFtpClient::RemoveDir(const std::string& dir) { impl_->Checked("RMD " + dir); }
void TFtpClient::Delete(const std::string& name) { impl_->Checked("DELE " + name); }

void TFtpClient::Rename(const std::string& from, const std::string& to) {
    if (impl_->Checked("RNFR " + from) != 350) throw EFtpReplyError(lastReply_.Code, lastReply_.Text);
    impl_->Checked("RNTO " + to);
}

std::string TFtpClient::RetrieveCurrentDir() {
    impl_->Checked("PWD");
    const std::string& t = lastReply_.Text;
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
        impl_->EnsureType(TFtpTransferType::ftBinary);
        impl_->Checked("SIZE " + name);
        const std::string v(Trim(lastReply_.Text));
        return AllDigits(v) && v.size() < 19 ? std::stoll(v) : -1;
    } catch (const EFtpReplyError&) {
        return -1;
    }
}

TDateTime TFtpClient::FileDate(const std::string& name) {
    try {
        impl_->Checked("MDTM " + name);
    } catch (const EFtpReplyError&) {
        return 0;
    }
    return ParseFtpTimestamp(Trim(lastReply_.Text));
}

void TFtpClient::SetTransferType(TFtpTransferType type) {
    TransferType = type;
    if (Connected()) impl_->EnsureType(type);
}

void TFtpClient::Put(const std::filesystem::path& localFile, const std::string& remoteName) {
    Impl& m = *impl_;
    std::ifstream in(localFile, std::ios::binary);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(localFile, ec))
        throw EFtpError("Cannot open local file \"" + localFile.string() + "\"");
    const auto fileSize = std::filesystem::file_size(localFile, ec);
    m.EnsureType(TransferType);
    const bool ascii = TransferType == TFtpTransferType::ftASCII;
    m.Transfer("STOR " + remoteName, [&](int fd) {
        std::vector<char> buf(kChunk);
        std::string converted;
        int64_t done = 0;
        char prev = 0;
        if (OnWorkBegin) OnWorkBegin(TWorkMode::wmWrite, ec ? 0 : int64_t(fileSize));
        while (in) {
            m.CheckAbort();
            in.read(buf.data(), std::streamsize(buf.size()));
            const auto n = std::size_t(in.gcount());
            if (n == 0) break;
            if (ascii) {
                converted.clear();
                for (std::size_t i = 0; i < n; ++i) {
                    if (buf[i] == '\n' && prev != '\r') converted += '\r';
                    converted += buf[i];
                    prev = buf[i];
                }
                m.SendAll(fd, converted.data(), converted.size());
            } else {
                m.SendAll(fd, buf.data(), n);
            }
            done += int64_t(n);
            if (OnWork) OnWork(TWorkMode::wmWrite, done);
        }
        if (in.bad()) throw EFtpError("Cannot read local file \"" + localFile.string() + "\"");
        if (OnWorkEnd) OnWorkEnd(TWorkMode::wmWrite);
    });
}

void TFtpClient::Get(const std::string& remoteName, const std::filesystem::path& localFile, bool canOverwrite) {
    Impl& m = *impl_;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(localFile, ec)) && !canOverwrite)
        throw EFtpFileExists("File \"" + localFile.string() + "\" already exists.");
    // Written beside the target and renamed into place once complete, so a
    // broken transfer never leaves half a file under the real name.
    const fs::path temp = localFile.parent_path() / ("." + localFile.filename().string() + ".part");
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw EFtpError("Cannot create local file \"" + localFile.string() + "\"");
    const bool ascii = TransferType == TFtpTransferType::ftASCII;
    try {
        // The expected size for the work notifications: from SIZE, as few
        // servers announce it in their 150 reply.
        int64_t announced = !ascii && SupportsFeature("SIZE") ? std::max<int64_t>(0, Size(remoteName)) : 0;
        m.EnsureType(TransferType);
        bool pendingCr = false;
        m.Transfer(
            "RETR " + remoteName,
            [&](int fd) {
                m.Receive(fd, TWorkMode::wmRead, announced, [&](const char* p, std::size_t n) {
                    if (ascii) {
                        std::string s;
                        for (std::size_t i = 0; i < n; ++i) {
                            if (pendingCr && p[i] != '\n') s += '\r';
                            pendingCr = p[i] == '\r';
                            if (!pendingCr) s += p[i];
                        }
                        out.write(s.data(), std::streamsize(s.size()));
                    } else {
                        out.write(p, std::streamsize(n));
                    }
                    if (!out) throw EFtpError("Cannot write local file \"" + localFile.string() + "\"");
                });
            },
            &announced);
        if (pendingCr) out.put('\r');
        out.close();
        if (!out) throw EFtpError("Cannot write local file \"" + localFile.string() + "\"");
        fs::rename(temp, localFile);
    } catch (...) {
        out.close();
        fs::remove(temp, ec);
        throw;
    }
}

void TFtpClient::List() {
    Impl& m = *impl_;
    std::string text;
    auto body = [&](int fd) {
        m.Receive(fd, TWorkMode::wmRead, 0, [&](const char* p, std::size_t n) {
            if (text.size() + n > kMaxListingBytes) throw EFtpError("The folder listing is larger than 64 MB.");
            text.append(p, n);
        });
    };
    if (m.mlsd) {
        try {
            m.Transfer("MLSD", body);
        } catch (const EFtpReplyError& e) {
            if (e.Code != 500 && e.Code != 502) throw;
            m.mlsd = false;  // announced but not there: fall back for good
            text.clear();
            m.Transfer("LIST", body);
        }
    } else {
        m.Transfer("LIST", body);
    }
    listResult_ = ParseListing(text, m.mlsd, NowLocal());
}

bool TFtpClient::MlstEntry(const std::string& path, TFtpListEntry& out) {
    if (!SupportsFeature("MLST")) return false;
    try {
        impl_->Checked(path.empty() ? std::string("MLST") : "MLST " + path);
    } catch (const EFtpReplyError&) {
        return false;
    }
    for (const auto& line : SplitLines(lastReply_.Text)) {
        std::string_view l = line;
        if (!l.empty() && l.front() == ' ') l.remove_prefix(1);
        if (ParseMlsdLine(l, out)) return true;
    }
    return false;
}

void TFtpClient::Abort() {
    Impl& m = *impl_;
    if (m.inTransfer) {
        m.abortRequested = true;
        return;
    }
    if (!Connected()) return;
    try {
        (void)m.Command("ABOR");
    } catch (const EFtpReplyError&) {
    }
}

namespace {

struct VerifyPlan {
    std::string command;
    std::string hashOption;  // "OPTS HASH ..." to send first, if any
    TChecksumKind kind = TChecksumKind::ckCrc32;
};

bool PlanVerification(const TFtpClient& c, VerifyPlan& plan) {
    if (c.SupportsFeature("XSHA1")) {
        plan = {"XSHA1", "", TChecksumKind::ckSha1};
        return true;
    }
    if (c.SupportsFeature("XMD5")) {
        plan = {"XMD5", "", TChecksumKind::ckMd5};
        return true;
    }
    if (c.SupportsFeature("XCRC")) {
        plan = {"XCRC", "", TChecksumKind::ckCrc32};
        return true;
    }
    for (const auto& f : c.Features()) {
        if (!SameTextAscii(std::string_view(f).substr(0, 5), "HASH ")) continue;
        static const struct {
            const char* name;
            TChecksumKind kind;
        } kAlgos[] = {{"SHA-1", TChecksumKind::ckSha1}, {"MD5", TChecksumKind::ckMd5}, {"CRC32", TChecksumKind::ckCrc32}};
        const std::string upper = AsciiUpper(f.substr(5));
        for (const auto& a : kAlgos) {
            const auto pos = upper.find(a.name);
            if (pos == std::string::npos) continue;
            const bool selected = upper.compare(pos + std::strlen(a.name), 1, "*") == 0;
            plan = {"HASH", selected ? "" : std::string("OPTS HASH ") + a.name, a.kind};
            return true;
        }
    }
    return false;
}

}  // namespace

bool TFtpClient::SupportsVerification() const {
    VerifyPlan plan;
    return PlanVerification(*this, plan);
}

bool TFtpClient::VerifyFile(const std::filesystem::path& localFile, const std::string& remoteName) {
    VerifyPlan plan;
    if (!PlanVerification(*this, plan)) throw EFtpError("The server offers no checksum command.");
    if (!plan.hashOption.empty()) impl_->Checked(plan.hashOption);
    const std::string local = FileChecksumHex(plan.kind, localFile);
    impl_->Checked(plan.command + " " + remoteName);
    // The digest is the reply's hexadecimal word of the right length (CRC-32
    // answers may drop leading zeros).
    std::string text = lastReply_.Text;
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        std::string word = text.substr(start, i - start);
        if (word.size() > 2 && (word.compare(0, 2, "0x") == 0 || word.compare(0, 2, "0X") == 0)) word.erase(0, 2);
        if (!IsHex(word)) continue;
        if (plan.kind == TChecksumKind::ckCrc32 && word.size() <= 8) {
            while (word.size() < 8) word.insert(word.begin(), '0');
            return AsciiLower(word) == local;
        }
        if (word.size() == local.size()) return AsciiLower(word) == local;
    }
    throw EFtpError("The server's checksum reply holds no checksum.");
}

}  // namespace kl
