// TCertificateQuestion: what to do about a server certificate that nothing
// vouches for. Shows subject, issuer, validity and SHA-256 fingerprint and
// offers "Connect once", "Always trust this certificate for host:port" and
// "Cancel" (the default: Enter never trusts by accident).
#pragma once

#include <QDialog>

#include "ftp/client/FtpClient.h"

class QLabel;
class QPushButton;

namespace kl {

class TCertificateQuestion : public QDialog {
    Q_OBJECT
public:
    enum TAnswer { caCancel, caConnectOnce, caAlwaysTrust };

    // `serverKey` is "host:port"; `reason` says why the certificate is not
    // trusted ("self-signed certificate").
    TCertificateQuestion(const TFtpCertificate& certificate, const QString& serverKey, const QString& reason,
                         QWidget* parent = nullptr);

    // Accepted with caConnectOnce or caAlwaysTrust, rejected with caCancel.
    [[nodiscard]] TAnswer Answer() const { return FAnswer; }
    [[nodiscard]] QString Text() const;
    [[nodiscard]] QPushButton* ConnectOnceButton() const { return FOnce; }
    [[nodiscard]] QPushButton* AlwaysTrustButton() const { return FAlways; }
    [[nodiscard]] QPushButton* CancelButton() const { return FCancel; }

private:
    TAnswer FAnswer = caCancel;
    QLabel* FText;
    QPushButton *FOnce, *FAlways, *FCancel;
};

}  // namespace kl
