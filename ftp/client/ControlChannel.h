// The client's control connection: commands out, replies in. Every reply is
// bounded in line length and in total size, and every read waits at most
// ReadTimeoutMs. Internal to the client: only ftp/client/ includes it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ftp/client/FtpClient.h"
#include "ftp/client/Socket.h"
#include "ftp/client/TlsSession.h"

namespace kl::ftpclient {

// True for a non-empty run of ASCII digits (reply codes, ports, sizes).
[[nodiscard]] bool AllDigits(std::string_view s);

class TControlChannel {
public:
    TControlChannel(const TFtpClient& owner, TSocketIo& io) : FOwner(owner), FIo(io) {}

    // Takes over a connected socket and notes the addresses of both ends.
    void Open(Fd socket);
    // Closes the connection and drops what was read but not yet used.
    void CloseControl() noexcept;
    // Runs the TLS handshake on the open connection (after AUTH TLS was
    // accepted); from then on everything goes through TLS. `host` is what
    // the certificate must be for.
    void StartTls(TTlsContext& context, const std::string& host);
    // The connection's TLS session, or nullptr while it is plain.
    [[nodiscard]] TTlsSession* Tls() const noexcept { return FTls.get(); }
    // Received bytes wait unread: a poll on Handle() would not show them.
    [[nodiscard]] bool HasBuffered() const noexcept { return !FInput.empty() || (FTls && FTls->HasBuffered()); }
    [[nodiscard]] bool IsOpen() const noexcept { return FSocket.Valid(); }
    [[nodiscard]] int Handle() const noexcept { return FSocket.Get(); }
    // False once the server has ended the connection in an orderly way (it
    // is then closed here too); reads nothing away.
    [[nodiscard]] bool StillOpen() noexcept;
    // The server's address and ours, as the connection shows them.
    [[nodiscard]] const Addr& Peer() const noexcept { return FPeer; }
    [[nodiscard]] const Addr& Local() const noexcept { return FLocal; }

    // The reply read last; settable so Connect can show the login reply
    // rather than its own follow-up commands' replies.
    [[nodiscard]] const TFtpReply& LastReply() const noexcept { return FLastReply; }
    void SetLastReply(TFtpReply reply) { FLastReply = std::move(reply); }

    // One line without its line end. A line over the bound, the server's
    // end of the stream or an error closes the connection and throws.
    std::string ReadLine();
    // One reply, multi-line ones whole; it becomes the last reply.
    const TFtpReply& ReadReply();
    // Sends one command; one holding CR, LF or NUL is refused unsent.
    void SendLine(const std::string& command);
    // Reads past preliminary (1xx) replies; returns the final code unjudged.
    int ReadFinalReply();
    // Sends and returns the final (non-1xx) code without judging it.
    int Command(const std::string& command);
    // As Command, but a code of 400 or above throws EFtpReplyError.
    int Checked(const std::string& command);

private:
    const TFtpClient& FOwner;
    TSocketIo& FIo;
    Fd FSocket;
    std::unique_ptr<TTlsSession> FTls;  // declared after FSocket: ends before the socket closes
    std::string FInput;
    Addr FPeer, FLocal;
    TFtpReply FLastReply;
};

}  // namespace kl::ftpclient
