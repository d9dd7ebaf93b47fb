/*
 * Builds the About box as a fixed-size, frameless, always-on-top window with a white palette. It
 * has a bold version line, lines naming the database engine, client library, database layer and Qt
 * version, and a click hint. The version line stays empty until ShowVersion fills it in, centres
 * the box on the primary screen and shows it without blocking. A mouse release hides the box, and
 * paintEvent draws a gray edge on the right and bottom.
 */
#include "editor/dialogs/SplashForm.h"

#include <firebird/Interface.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace kl {
namespace {

// Version of the Firebird client library in use, e.g. "3.0".
QString ClientVersion() {
    // Gives an empty string when the master interface is unavailable.
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    if (!master) return {};
    const unsigned v = master->getUtilInterface()->getClientVersion();
    // The bits above the low byte become the major part and the low byte the minor part: 0x0300
    // gives "3.0".
    return QStringLiteral("%1.%2").arg(v >> 8).arg(v & 0xFF);
}

}  // namespace

TSplashForm::TSplashForm(const QString& clientLibrary, const QString& driverLibrary, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(513, 385);
    // Without auto-fill, the white Window colour set below would not be painted behind the labels.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    FVersion = new QLabel;
    QFont bold = FVersion->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 6);
    FVersion->setFont(bold);
    layout->addWidget(FVersion);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(tr("Database engine: Firebird, embedded in the program (firebirdsql.org)")));
    // When ClientVersion is empty, this line ends in a bare space.
    layout->addWidget(new QLabel(tr("Client Library: ") + clientLibrary + QLatin1Char(' ') + ClientVersion()));
    layout->addWidget(new QLabel(tr("Database layer: ") + driverLibrary));
    layout->addWidget(new QLabel(tr("User interface: Qt %1").arg(QString::fromLatin1(qVersion()))));
    layout->addStretch();
    auto* hint = new QLabel(tr("(click to continue)"));
    hint->setAlignment(Qt::AlignHCenter);
    layout->addWidget(hint);
}

void TSplashForm::ShowVersion(const QString& versionText) {
    FVersion->setText(versionText);
    // Centres the box on the screen area left free of taskbars. With no primary screen it keeps
    // its last position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Brings the box to the front even if it was already showing.
    raise();
}

QString TSplashForm::VersionText() const { return FVersion->text(); }

// Hides rather than deletes, so the same box can be shown again through ShowVersion.
void TSplashForm::mouseReleaseEvent(QMouseEvent*) { hide(); }

void TSplashForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::gray);
    // Drawn after the base painting so the one-pixel gray lines lie on top of the background.
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

}  // namespace kl
