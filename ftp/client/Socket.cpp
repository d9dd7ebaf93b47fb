/*
 * Implements TSocketIo on non-blocking sockets. Connecting, sending, reading and the TLS handshake
 * each try the operation first. When the socket or the TTlsSession reports that it would block,
 * they wait on poll through Wait/WaitAny and then try again. WaitAny polls in slices of
 * IdleIntervalMs, so the abort check and OnIdle run between slices until the deadline passes.
 * Reads and sends take a fresh ReadTimeoutMs deadline for every wait, while a handshake or
 * connection attempt keeps one deadline across all its waits.
 */
#include "ftp/client/Socket.h"

#include <netdb.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ftp/client/FtpClient.h"
#include "ftp/client/TlsSession.h"

namespace kl::ftpclient {

std::string SysError(const std::string& what) { return what + ": " + std::strerror(errno); }

Clock::time_point TSocketIo::Deadline(int ms) const { return Clock::now() + std::chrono::milliseconds(ms); }

std::size_t TSocketIo::WaitAny(pollfd* fds, std::size_t n, Clock::time_point deadline) {
    for (;;) {
        FCheckAbort();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) throw EFtpTimeout("Timed out waiting for the server.");
        // Example: with 30000 ms left and IdleIntervalMs 500, each poll lasts 500 ms; max(1, ...)
        // keeps an interval of zero or less from turning this into zero-length polls.
        const int slice = int(std::min<long long>(left, std::max(1, FOwner.IdleIntervalMs)));
        for (std::size_t i = 0; i < n; ++i) fds[i].revents = 0;
        const int r = ::poll(fds, nfds_t(n), slice);
        if (r > 0) {
            // Error and hang-up events also count as ready, so the caller meets them on its next
            // read or send.
            for (std::size_t i = 0; i < n; ++i)
                if (fds[i].revents != 0) return i;
        }
        // EINTR simply starts another slice.
        if (r < 0 && errno != EINTR) throw EFtpError(SysError("poll"));
        if (r == 0 && FOwner.OnIdle) FOwner.OnIdle();
    }
}

void TSocketIo::Wait(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    WaitAny(&p, 1, deadline);
}

void TSocketIo::SendAll(int fd, TTlsSession* tls, const char* data, std::size_t size) {
    while (size > 0) {
        short waitFor = POLLOUT;
        ssize_t n = 0;
        if (tls) {
            n = tls->Write(data, size, waitFor);
        } else {
            // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE.
            n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw EFtpError(SysError("Sending failed"));
        }
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
        } else if (waitFor != 0) {
            Wait(fd, waitFor, Deadline(FOwner.ReadTimeoutMs));
        }
    }
}

std::size_t TSocketIo::ReadSome(int fd, TTlsSession* tls, char* buffer, std::size_t size, const char* what) {
    for (;;) {
        short waitFor = POLLIN;
        if (tls) {
            const long n = tls->Read(buffer, size, waitFor);
            // TTlsSession::Read gives -1 with waitFor set while it needs the socket, and 0 at the
            // end of the stream.
            if (n >= 0) return std::size_t(n);
        } else {
            const ssize_t n = ::recv(fd, buffer, size, 0);
            if (n >= 0) return std::size_t(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) throw EFtpError(SysError(what));
        }
        if (waitFor != 0) Wait(fd, waitFor, Deadline(FOwner.ReadTimeoutMs));
    }
}

void TSocketIo::Handshake(int fd, TTlsSession& tls) {
    // Unlike reads, the whole handshake shares this single deadline.
    const auto deadline = Deadline(FOwner.ReadTimeoutMs);
    short waitFor = 0;
    while (!tls.Handshake(waitFor))
        if (waitFor != 0) Wait(fd, waitFor, deadline);
}

Fd TSocketIo::ConnectTo(const Addr& addr) {
    Fd s(::socket(addr.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.Valid()) throw EFtpError(SysError("socket"));
    if (::connect(s.Get(), reinterpret_cast<const sockaddr*>(&addr.Storage), addr.Len) != 0) {
        // A non-blocking connect reports EINPROGRESS. The socket turns writable once the attempt
        // ends, and SO_ERROR then holds its outcome; on any throw, `s` closes the descriptor.
        if (errno != EINPROGRESS) throw EFtpError(SysError("Could not connect to " + addr.Host()));
        Wait(s.Get(), POLLOUT, Deadline(FOwner.ConnectTimeoutMs));
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            errno = err;
            throw EFtpError(SysError("Could not connect to " + addr.Host()));
        }
    }
    const int one = 1;
    ::setsockopt(s.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

Fd TSocketIo::ConnectToHost(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res); rc != 0)
        throw EFtpError("Cannot resolve \"" + host + "\": " + gai_strerror(rc));
    std::string lastError = "Could not connect to " + host;
    Fd s;
    // AF_UNSPEC gives IPv4 and IPv6 addresses in resolver order; the loop ends at the first one
    // that connects.
    for (addrinfo* ai = res; ai && !s.Valid(); ai = ai->ai_next) {
        Addr a;
        std::memcpy(&a.Storage, ai->ai_addr, ai->ai_addrlen);
        a.Len = ai->ai_addrlen;
        try {
            s = ConnectTo(a);
        } catch (const EFtpError& e) {
            lastError = e.what();
        }
    }
    ::freeaddrinfo(res);
    // lastError now holds the message of the last address that failed.
    if (!s.Valid()) throw EFtpError(lastError);
    return s;
}

}  // namespace kl::ftpclient
