// TFtpPanelWindow: the visual FTP panel alone in a window, with every
// privilege, the masked password box and a close that waits for a running
// operation to unwind (it asks whether to cancel it first).
#pragma once

#include <QWidget>

namespace kl {

class TFtpClient;
class TKWVisualFTP;

class TFtpPanelWindow : public QWidget {
    Q_OBJECT
public:
    // `client` is not owned and must outlive the window.
    explicit TFtpPanelWindow(TFtpClient& client, QWidget* parent = nullptr);
    [[nodiscard]] TKWVisualFTP& Panel() const { return *FPanel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TKWVisualFTP* FPanel;
};

}  // namespace kl
