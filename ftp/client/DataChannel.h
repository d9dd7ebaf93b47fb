// The client's data connections, passive (EPSV, falling back to PASV) or
// active (EPRT, falling back to PORT), and the transfers over them.
// Internal to the client: only ftp/client/ includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ftp/client/ControlChannel.h"
#include "ftp/client/FtpClient.h"
#include "ftp/client/Socket.h"
#include "ftp/client/TlsSession.h"

namespace kl::ftpclient {

// Bytes moved per read or write of a transfer.
inline constexpr std::size_t kChunk = 256 * 1024;

// The data connection a transfer's body moves its bytes over: the socket
// and, under PROT P, its TLS session.
struct TDataLink {
    int Fd = -1;
    TTlsSession* Tls = nullptr;
};

class TDataChannel {
public:
    TDataChannel(TFtpClient& owner, TSocketIo& io, TControlChannel& control)
        : FOwner(owner), FIo(io), FControl(control) {}

    // A new session: forgets which commands the last server lacked and
    // which transfer type it had.
    void ResetSession() noexcept {
        FEpsvFailed = FEprtFailed = FEpsvWorked = false;
        FCurrentType = -1;
        FAnnouncedElsewhere.clear();
        FTls = nullptr;
    }
    // Data connections go through TLS in `context`, resuming the control
    // connection's session, and must show its certificate `fingerprint`.
    void UseTls(TTlsContext* context, std::string fingerprint) {
        FTls = context;
        FFingerprint = std::move(fingerprint);
    }
    // Sends TYPE unless the server has `t` already.
    void EnsureType(TFtpTransferType t);

    // A transfer is running (its body moves data).
    [[nodiscard]] bool InTransfer() const noexcept { return FInTransfer; }
    // Ends the running transfer at its next wait or chunk.
    void RequestAbort() noexcept { FAbortRequested = true; }
    // Throws when the running transfer is to end.
    void CheckAbort() const;

    // The data connection of a passive transfer, to the control peer only.
    Fd OpenPassive();
    // Connects to the port of the EPSV reply just read.
    Fd ConnectExtendedPassive();
    // Ends the transfer in progress on the server (ABOR) and reads the
    // replies up to ABOR's; closes the control connection when they are lost.
    void AbortOnServer() noexcept;
    // A listener announced to the server for an active transfer.
    Fd OpenActive();
    // Waits for the server's data connection; connections from other hosts
    // are closed and waited past. An error reply on the control connection
    // ends the wait.
    Fd AcceptData(const Fd& listener);
    // Runs one data transfer: opens the data channel, sends `command`,
    // lets `body` move the data and reads the final reply. A size the
    // server announces ("(1234 bytes)") lands in `announcedSize`. When
    // `body` throws, the transfer is aborted on the server too.
    void Transfer(const std::string& command, const std::function<void(const TDataLink& link)>& body,
                  int64_t* announcedSize = nullptr);
    // Reads the data channel to its end, handing every chunk to `sink`, with
    // the client's work notifications.
    void Receive(const TDataLink& link, TWorkMode mode, int64_t expected,
                 const std::function<void(const char*, std::size_t)>& sink);

private:
    // The TLS handshake on a new data connection, the session resumed.
    std::unique_ptr<TTlsSession> SecureData(const Fd& data);
    // The close alert out at the end of every transfer over TLS: a server
    // that waits for it (vsftpd) otherwise drops the TLS session, and the
    // next data connection cannot resume it. After an upload the connection
    // is then read to its end (or the final reply's arrival), so unread
    // bytes on our side never turn the close into a reset that loses the
    // upload's tail.
    void CloseSecure(const Fd& data, TTlsSession& tls, bool upload);

    TFtpClient& FOwner;
    TSocketIo& FIo;
    TControlChannel& FControl;
    bool FEpsvFailed = false, FEprtFailed = false;
    bool FEpsvWorked = false;         // EPSV answered once: it may go with the command
    int FCurrentType = -1;            // unknown until the first TYPE
    std::string FAnnouncedElsewhere;  // a foreign PASV address noted already
    bool FInTransfer = false, FAbortRequested = false;
    TTlsContext* FTls = nullptr;  // PROT P: data connections through TLS
    std::string FFingerprint;     // the control connection's certificate
};

}  // namespace kl::ftpclient
