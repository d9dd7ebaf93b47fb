/*
 * Shows a short notice as a frameless tooltip-style window that stays on top and does not take
 * focus. ShowNotice sets the text, sizes the label, places it 16 pixels inside the bottom-right
 * corner of the primary screen's free area, and starts a single-shot timer that hides it.
 */
#include "editor/dialogs/DesktopAlert.h"

#include <QGuiApplication>
#include <QScreen>

namespace kl {

TDesktopAlert::TDesktopAlert(QWidget* parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("DesktopAlert"));
    setMargin(16);
    setMinimumWidth(240);
    setStyleSheet(
        QStringLiteral("QLabel#DesktopAlert { background: #ffffe8; border: 1px solid #808080; font-weight: bold; }"));
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &QWidget::hide);
}

void TDesktopAlert::ShowNotice(const QString& text, int milliseconds) {
    setText(text);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 16, area.bottom() - height() - 16);
    }
    show();
    raise();
    // Starting the running timer again gives a replacing notice its full time.
    FTimer.start(milliseconds);
}

}  // namespace kl
