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

#include "ftp/client/FtpClient.h"

namespace kl::ftpclient {

class TTlsSession;

using Clock = std::chrono::steady_clock;

// A socket descriptor, closed with the object.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : FFd(fd) {}
    Fd(Fd&& o) noexcept : FFd(o.Release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    ~Fd() { Reset(); }
    [[nodiscard]] int Get() const noexcept { return FFd; }
    [[nodiscard]] bool Valid() const noexcept { return FFd >= 0; }
    int Release() noexcept { return std::exchange(FFd, -1); }
    void Reset(int fd = -1) noexcept {
        if (FFd >= 0) ::close(FFd);
        FFd = fd;
    }

private:
    int FFd = -1;
};

// A socket address of either family, with its host as text and its port.
struct Addr {
    sockaddr_storage Storage{};
    socklen_t Len = 0;

    [[nodiscard]] int Family() const { return Storage.ss_family; }
    [[nodiscard]] std::string Host() const {
        char buf[INET6_ADDRSTRLEN] = {};
        if (Family() == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&Storage)->sin_addr, buf, sizeof buf);
        else if (Family() == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_addr, buf, sizeof buf);
        return buf;
    }
    [[nodiscard]] int Port() const {
        if (Family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&Storage)->sin_port);
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_port);
    }
    void SetPort(int p) {
        if (Family() == AF_INET)
            reinterpret_cast<sockaddr_in*>(&Storage)->sin_port = htons(uint16_t(p));
        else
            reinterpret_cast<sockaddr_in6*>(&Storage)->sin6_port = htons(uint16_t(p));
    }
};

// The user ended the running transfer.
class EFtpAborted : public EFtpError {
public:
    using EFtpError::EFtpError;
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
        : FOwner(owner), FCheckAbort(std::move(checkAbort)) {}

    // Now plus `ms` milliseconds.
    [[nodiscard]] Clock::time_point Deadline(int ms) const;
    // Waits until one of `fds` is ready; returns the index of the first ready one.
    std::size_t WaitAny(pollfd* fds, std::size_t n, Clock::time_point deadline);
    void Wait(int fd, short events, Clock::time_point deadline);
    // Sends all of `data`, through `tls` when given; a full socket is waited
    // on for at most ReadTimeoutMs.
    void SendAll(int fd, TTlsSession* tls, const char* data, std::size_t size);
    // Reads what is there (at least one byte, waiting at most ReadTimeoutMs
    // for it), through `tls` when given; 0 at the end of the stream. A
    // failure throws EFtpError with `what` and the reason.
    std::size_t ReadSome(int fd, TTlsSession* tls, char* buffer, std::size_t size, const char* what);
    // The TLS handshake on `fd`, within ReadTimeoutMs.
    void Handshake(int fd, TTlsSession& tls);
    // A non-blocking TCP connection to `addr` (without Nagle's delay),
    // established within ConnectTimeoutMs.
    Fd ConnectTo(const Addr& addr);
    // Resolves `host` and connects to the first of its addresses that
    // answers; the error of the last one tried is thrown when none does.
    Fd ConnectToHost(const std::string& host, int port);

private:
    const TFtpClient& FOwner;
    std::function<void()> FCheckAbort;
};

}  // namespace kl::ftpclient
