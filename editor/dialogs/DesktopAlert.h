// A transient notice in the corner of the screen ("Building ...", "Build
// complete"): frameless, never takes the focus, hides itself after a while.
#pragma once

#include <QLabel>
#include <QTimer>

namespace kl {

class TDesktopAlert : public QLabel {
    Q_OBJECT
public:
    explicit TDesktopAlert(QWidget* parent = nullptr);
    // Shows `text` for `milliseconds` (replacing a notice still showing).
    void ShowNotice(const QString& text, int milliseconds = 4000);

private:
    QTimer FTimer;
};

}  // namespace kl
