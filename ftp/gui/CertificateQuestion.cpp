/*
 * Asks what to do about an untrusted server certificate: a rich-text label shows the server key,
 * the reason and the certificate's fields, with a warning icon beside it and three buttons below.
 * Each button stores its answer in FAnswer before closing the dialog, so callers read Answer()
 * after exec(). FAnswer starts as caCancel, so closing the window any other way, such as Escape,
 * also reads as Cancel.
 */
#include "ftp/gui/CertificateQuestion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kl {

TCertificateQuestion::TCertificateQuestion(const TFtpCertificate& certificate, const QString& serverKey,
                                           const QString& reason, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CertificateQuestion"));
    setWindowTitle(tr("Untrusted certificate"));
    // Every certificate field is HTML-escaped before it goes into the rich text, so a subject such
    // as "<b>x</b>" shows literally and cannot change the layout; serverKey and reason are escaped
    // the same way below.
    const auto q = [](const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); };
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("CertificateText"));
    FText->setTextFormat(Qt::RichText);
    FText->setWordWrap(true);
    FText->setMinimumWidth(520);
    FText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One multi-argument arg() call fills %1 to %7 in a single pass, so a "%2" that happens to
    // appear inside a certificate field is not substituted a second time.
    FText->setText(
        tr("<p>The server %1 sent a certificate that is not trusted (%2). Nothing has been sent yet, not even the "
           "user name.</p>"
           "<p>Check the fingerprint with the server's administrator before you trust it.</p>"
           "<table>"
           "<tr><td>Subject:</td><td>%3</td></tr>"
           "<tr><td>Issuer:</td><td>%4</td></tr>"
           "<tr><td>Valid:</td><td>from %5<br>to %6</td></tr>"
           "<tr><td>SHA-256:</td><td><tt>%7</tt></td></tr>"
           "</table>")
            .arg(serverKey.toHtmlEscaped(), reason.toHtmlEscaped(), q(certificate.Subject), q(certificate.Issuer),
                 q(certificate.NotBefore), q(certificate.NotAfter), q(certificate.Sha256)));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* buttons = new QDialogButtonBox(this);
    FOnce = buttons->addButton(tr("Connect once"), QDialogButtonBox::AcceptRole);
    FAlways =
        buttons->addButton(tr("Always trust this certificate for %1").arg(serverKey), QDialogButtonBox::AcceptRole);
    FCancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    FOnce->setObjectName(QStringLiteral("ConnectOnce"));
    FAlways->setObjectName(QStringLiteral("AlwaysTrust"));
    FCancel->setObjectName(QStringLiteral("Cancel"));
    // The two trusting buttons lose auto-default, so focusing them does not make them the Enter
    // target; Cancel is the default, so Enter answers Cancel.
    for (QPushButton* b : {FOnce, FAlways}) b->setAutoDefault(false);
    FCancel->setDefault(true);
    // Both accepting buttons share AcceptRole, so exec()'s result alone cannot tell "once" from
    // "always"; FAnswer is what separates them.
    connect(FOnce, &QPushButton::clicked, this, [this] {
        FAnswer = caConnectOnce;
        accept();
    });
    connect(FAlways, &QPushButton::clicked, this, [this] {
        FAnswer = caAlwaysTrust;
        accept();
    });
    connect(FCancel, &QPushButton::clicked, this, [this] {
        FAnswer = caCancel;
        reject();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(FText, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Focus also starts on Cancel, so a key press before the user reads the text does not trust
    // anything.
    FCancel->setFocus();
}

QString TCertificateQuestion::Text() const { return FText->text(); }

}  // namespace kl
