// "Tips and Tricks": the tip-of-the-day window shown when the main window
// first appears. Not modal, so it never holds up the program.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;

namespace kl {

class TTipsWindow : public QDialog {
    Q_OBJECT
public:
    explicit TTipsWindow(QStringList tips, QWidget* parent = nullptr);
    [[nodiscard]] int CurrentTip() const { return FCurrent; }
    [[nodiscard]] QString TipText() const;
    // Shows the next tip (after the last one, the first again).
    void NextTip();

private:
    QStringList FTips;
    int FCurrent = 0;
    QLabel* FText;
};

}  // namespace kl
