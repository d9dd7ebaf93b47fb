#include "ftp/client/TlsSession.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "ftp/client/Socket.h"

namespace kl::ftpclient {
namespace {

// The reason of the first queued OpenSSL error, the queue emptied.
std::string OpenSslReason() {
    std::string reason;
    while (const unsigned long e = ERR_get_error()) {
        if (!reason.empty()) continue;
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        reason = buf;
    }
    return reason;
}

[[noreturn]] void Fail(const std::string& what) {
    const std::string reason = OpenSslReason();
    throw EFtpError(reason.empty() ? what : what + ": " + reason);
}

std::string NameLine(const X509_NAME* name) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data ? data : "", n > 0 ? std::size_t(n) : 0);
    BIO_free(bio);
    return out;
}

std::string TimeLine(const ASN1_TIME* t) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return "?";
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

bool IsIpAddress(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The sockets' BIO: OpenSSL's own writes with write(), and a peer that has
// gone away would then end the program with SIGPIPE. This one sends with
// MSG_NOSIGNAL, so a lost connection is an error like any other.
int SocketOf(BIO* b) { return int(reinterpret_cast<intptr_t>(BIO_get_data(b))); }

bool Transient() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

int BioWrite(BIO* b, const char* data, int size) {
    BIO_clear_retry_flags(b);
    const ssize_t n = ::send(SocketOf(b), data, std::size_t(size), MSG_NOSIGNAL);
    if (n < 0 && Transient()) BIO_set_retry_write(b);
    return int(n);
}

int BioRead(BIO* b, char* buffer, int size) {
    BIO_clear_retry_flags(b);
    const ssize_t n = ::recv(SocketOf(b), buffer, std::size_t(size), 0);
    if (n < 0 && Transient()) BIO_set_retry_read(b);
    return int(n);
}

long BioCtrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH || command == BIO_CTRL_DUP ? 1 : 0; }

int BioCreate(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
}

const BIO_METHOD* SocketMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kl socket");
        if (m) {
            BIO_meth_set_write(m, BioWrite);
            BIO_meth_set_read(m, BioRead);
            BIO_meth_set_ctrl(m, BioCtrl);
            BIO_meth_set_create(m, BioCreate);
        }
        return m;
    }();
    return method;
}

}  // namespace

struct TTlsContext::Impl {
    SSL_CTX* Ctx = nullptr;
    // TLS 1.3 session tickets not used yet, newest last. Servers may take
    // each only once (vsftpd does), so every data connection resumes with
    // a fresh one; the server hands out new ones on each connection.
    std::vector<SSL_SESSION*> Tickets;
    ~Impl() {
        for (SSL_SESSION* t : Tickets) SSL_SESSION_free(t);
        SSL_CTX_free(Ctx);
    }
    static int OnNewSession(SSL* ssl, SSL_SESSION* session) {
        auto* self = static_cast<Impl*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
        if (!self || SSL_SESSION_get_protocol_version(session) != TLS1_3_VERSION) return 0;
        if (self->Tickets.size() >= 8) {
            SSL_SESSION_free(self->Tickets.front());
            self->Tickets.erase(self->Tickets.begin());
        }
        self->Tickets.push_back(session);
        return 1;  // kept
    }
};

TTlsContext::TTlsContext(const TFtpTlsSettings& settings) : FImpl(std::make_unique<Impl>()) {
    ERR_clear_error();
    FImpl->Ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX* ctx = FImpl->Ctx;
    if (!ctx) Fail("Cannot set up TLS");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // The verdict is read after the handshake (VerifyError), so a pinned
    // certificate can stand in for it and a refused one be shown whole.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) (void)OpenSslReason();  // no store: nothing is trusted
    if (!settings.ExtraTrustFile.empty() &&
        SSL_CTX_load_verify_locations(ctx, settings.ExtraTrustFile.c_str(), nullptr) != 1)
        Fail("Cannot read the trusted certificates in \"" + settings.ExtraTrustFile + "\"");
    // Sessions are handed to the data connections by hand.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_set_app_data(ctx, FImpl.get());
    SSL_CTX_sess_set_new_cb(ctx, &Impl::OnNewSession);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Many servers close a data connection without the close alert; the
    // transfer's own reply and size tell whether it was complete.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_read_ahead(ctx, 1);
}

TTlsContext::~TTlsContext() = default;

struct TTlsSession::Impl {
    SSL* Ssl = nullptr;
    ~Impl() { SSL_free(Ssl); }

    // Where an SSL call returned `r` (failure): -1 with the events to wait for,
    // 0 at the end of the stream; anything else throws.
    long Outcome(int r, short& waitFor, const char* what) const {
        switch (SSL_get_error(Ssl, r)) {
            case SSL_ERROR_WANT_READ:
                waitFor = POLLIN;
                return -1;
            case SSL_ERROR_WANT_WRITE:
                waitFor = POLLOUT;
                return -1;
            case SSL_ERROR_ZERO_RETURN:
                return 0;
            case SSL_ERROR_SYSCALL:
                if (errno == EINTR) {
                    waitFor = 0;  // call again at once
                    return -1;
                }
                if (errno == 0) return 0;  // the peer just closed
                throw EFtpError(SysError(what));
            default:
                Fail(what);
        }
    }
};

TTlsSession::TTlsSession(TTlsContext& context, int fd, const std::string& host, const TTlsSession* resume)
    : FImpl(std::make_unique<Impl>()) {
    ERR_clear_error();
    SSL* ssl = FImpl->Ssl = SSL_new(context.FImpl->Ctx);
    BIO* bio = SocketMethod() ? BIO_new(SocketMethod()) : nullptr;
    if (!ssl || !bio) {
        BIO_free(bio);
        Fail("Cannot set up TLS");
    }
    BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fd)));
    SSL_set_bio(ssl, bio, bio);
    SSL_set_connect_state(ssl);
    if (!host.empty()) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        if (IsIpAddress(host)) {
            if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) Fail("Cannot set up TLS");
        } else {
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            if (SSL_set1_host(ssl, host.c_str()) != 1 || SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)
                Fail("Cannot set up TLS");
        }
    }
    if (auto& tickets = context.FImpl->Tickets; resume && !tickets.empty()) {
        SSL_set_session(ssl, tickets.front());  // the oldest: the server may age them out
        SSL_SESSION_free(tickets.front());
        tickets.erase(tickets.begin());
    } else if (resume) {  // TLS 1.2: the control connection's session, as often as needed
        if (SSL_SESSION* s = SSL_get1_session(resume->FImpl->Ssl)) {
            SSL_set_session(ssl, s);
            SSL_SESSION_free(s);
        }
    }
}

TTlsSession::~TTlsSession() = default;

bool TTlsSession::Handshake(short& waitFor) {
    ERR_clear_error();
    errno = 0;
    const int r = SSL_do_handshake(FImpl->Ssl);
    if (r == 1) return true;
    if (FImpl->Outcome(r, waitFor, "TLS handshake failed") == 0)
        throw EFtpError("TLS handshake failed: the server closed the connection.");
    return false;
}

long TTlsSession::Read(char* buffer, std::size_t size, short& waitFor) {
    ERR_clear_error();
    errno = 0;
    std::size_t n = 0;
    const int r = SSL_read_ex(FImpl->Ssl, buffer, size, &n);
    if (r == 1) return long(n);
    return FImpl->Outcome(0, waitFor, "Receiving over TLS failed");
}

long TTlsSession::Write(const char* data, std::size_t size, short& waitFor) {
    ERR_clear_error();
    errno = 0;
    std::size_t n = 0;
    const int r = SSL_write_ex(FImpl->Ssl, data, size, &n);
    if (r == 1) return long(n);
    if (FImpl->Outcome(0, waitFor, "Sending over TLS failed") == 0)
        throw EFtpError("Sending over TLS failed: the server closed the connection.");
    return -1;
}

int TTlsSession::Peek() {
    ERR_clear_error();
    errno = 0;
    char c;
    std::size_t n = 0;
    if (SSL_peek_ex(FImpl->Ssl, &c, 1, &n) == 1) return 1;
    short waitFor = 0;
    return FImpl->Outcome(0, waitFor, "Receiving over TLS failed") == 0 ? 0 : -1;
}

bool TTlsSession::HasBuffered() const { return SSL_has_pending(FImpl->Ssl) == 1; }

bool TTlsSession::SendClose(short& waitFor) {
    ERR_clear_error();
    errno = 0;
    const int r = SSL_shutdown(FImpl->Ssl);
    if (r >= 0) return true;
    const int e = SSL_get_error(FImpl->Ssl, r);
    if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
        waitFor = e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
        return false;
    }
    (void)OpenSslReason();
    return true;  // nothing more to send on a broken connection
}

std::string TTlsSession::Protocol() const { return SSL_get_version(FImpl->Ssl); }

std::string TTlsSession::Cipher() const {
    const char* name = SSL_get_cipher_name(FImpl->Ssl);
    return name ? name : "";
}

bool TTlsSession::Resumed() const { return SSL_session_reused(FImpl->Ssl) == 1; }

TFtpCertificate TTlsSession::PeerCertificate() const {
    TFtpCertificate c;
    X509* cert = SSL_get0_peer_certificate(FImpl->Ssl);
    if (!cert) return c;
    c.Subject = NameLine(X509_get_subject_name(cert));
    c.Issuer = NameLine(X509_get_issuer_name(cert));
    c.NotBefore = TimeLine(X509_get0_notBefore(cert));
    c.NotAfter = TimeLine(X509_get0_notAfter(cert));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (X509_digest(cert, EVP_sha256(), md, &len) == 1) {
        static const char hex[] = "0123456789ABCDEF";
        for (unsigned int i = 0; i < len; ++i) {
            if (i > 0) c.Sha256 += ':';
            c.Sha256 += hex[md[i] >> 4];
            c.Sha256 += hex[md[i] & 15];
        }
    }
    return c;
}

std::string TTlsSession::VerifyError() const {
    if (!SSL_get0_peer_certificate(FImpl->Ssl)) return "the server showed no certificate";
    const long r = SSL_get_verify_result(FImpl->Ssl);
    return r == X509_V_OK ? std::string() : X509_verify_cert_error_string(r);
}

}  // namespace kl::ftpclient
