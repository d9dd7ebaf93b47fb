// TLS for the client's connections, through OpenSSL 3: the one file of the
// FTP code that knows OpenSSL (its header includes none of it). Internal to
// the client: only ftp/client/ includes it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ftp/client/FtpClient.h"

namespace kl::ftpclient {

// One client's TLS configuration: TLS 1.2 at least, the system's trust
// store (and the settings' extra trust file). Throws EFtpError when it
// cannot be set up.
class TTlsContext {
public:
    explicit TTlsContext(const TFtpTlsSettings& settings);
    ~TTlsContext();
    TTlsContext(const TTlsContext&) = delete;
    TTlsContext& operator=(const TTlsContext&) = delete;

private:
    friend class TTlsSession;
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// The client side of one TLS connection over a connected non-blocking
// socket (not owned). Every step returns at once: where it would block, it
// says in `waitFor` which poll events (POLLIN or POLLOUT) to wait for and
// is to be called again. Failures throw EFtpError.
class TTlsSession {
public:
    // `host` (name or IP address) is what the certificate must be for; empty
    // for a data connection, which instead resumes the TLS session of
    // `resume` (the control connection's), as servers require.
    TTlsSession(TTlsContext& context, int fd, const std::string& host, const TTlsSession* resume);
    ~TTlsSession();
    TTlsSession(const TTlsSession&) = delete;
    TTlsSession& operator=(const TTlsSession&) = delete;

    // True once the handshake is through.
    bool Handshake(short& waitFor);
    // Bytes read (> 0), 0 at the end of the stream, or -1: wait for `waitFor`.
    long Read(char* buffer, std::size_t size, short& waitFor);
    // Bytes written (> 0), or -1: wait for `waitFor`.
    long Write(const char* data, std::size_t size, short& waitFor);
    // Without blocking: 1 when bytes wait to be read, 0 when the peer has
    // ended the stream, -1 when nothing has come.
    int Peek();
    // Decrypted or raw bytes wait inside the session (a poll on the socket
    // would not show them).
    [[nodiscard]] bool HasBuffered() const;
    // Sends the close alert; true once it is out (false: wait for `waitFor`).
    bool SendClose(short& waitFor);

    [[nodiscard]] std::string Protocol() const;
    [[nodiscard]] std::string Cipher() const;
    // The handshake resumed the session offered.
    [[nodiscard]] bool Resumed() const;
    [[nodiscard]] TFtpCertificate PeerCertificate() const;
    // Why the trust store refuses the certificate for the host; empty when
    // it accepts it.
    [[nodiscard]] std::string VerifyError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace kl::ftpclient
