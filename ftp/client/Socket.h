// The client's socket layer: owned descriptors, addresses of either family,
// and connecting, sending and waiting within the client's timeouts. Internal
// to the client: only ftp/client/ includes it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace kl {
class TFtpClient;
}

namespace kl::ftpclient {

using Clock = std::chrono::steady_clock;

// A socket descriptor, closed with the object.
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

// A socket address of either family, with its host as text and its port.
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

// "what: " and the text of errno.
[[nodiscard]] std::string SysError(const std::string& what);

// Connects, sends and waits for one client, reading its timeouts afresh at
// every call (the client changes them around some commands). Every wait
// ends at its deadline with EFtpTimeout, runs the client's OnIdle after each
// IdleIntervalMs of silence, and first runs `checkAbort`, which throws to end
// a transfer the user aborted.
class TSocketIo {
public:
    TSocketIo(const TFtpClient& owner, std::function<void()> checkAbort)
        : owner(owner), checkAbort(std::move(checkAbort)) {}

    // Now plus `ms` milliseconds.
    [[nodiscard]] Clock::time_point Deadline(int ms) const;
    // Waits until one of `fds` is ready; returns the index of the first ready one.
    std::size_t WaitAny(pollfd* fds, std::size_t n, Clock::time_point deadline);
    void Wait(int fd, short events, Clock::time_point deadline);
    // Sends all of `data`; a full socket is waited on for at most ReadTimeoutMs.
    void SendAll(int fd, const char* data, std::size_t size);
    // A non-blocking TCP connection to `addr` (without Nagle's delay),
    // established within ConnectTimeoutMs.
    Fd ConnectTo(const Addr& addr);
    // Resolves `host` and connects to the first of its addresses that
    // answers; the error of the last one tried is thrown when none does.
    Fd ConnectToHost(const std::string& host, int port);

private:
    const TFtpClient& owner;
    std::function<void()> checkAbort;
};

}  // namespace kl::ftpclient
