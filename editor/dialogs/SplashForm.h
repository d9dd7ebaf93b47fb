// TSplashForm: the About box. Borderless, white, on top, closes on a click.
#pragma once

#include <QWidget>

class QLabel;

namespace kl {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    // `clientLibrary` and `driverLibrary` name the database libraries shown.
    TSplashForm(const QString& clientLibrary, const QString& driverLibrary, QWidget* parent = nullptr);
    // Sets the version line and shows the box without blocking.
    void ShowVersion(const QString& versionText);
    [[nodiscard]] QString VersionText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* FVersion;
};

}  // namespace kl
