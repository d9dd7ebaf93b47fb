// The inner parts of the visual FTP panel, top to bottom: the folder combo,
// the centre (the file list and the Cancel bar), the splitter and the log.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kl {

class TFtpListView;

// The remote folder combo with the folders visited as its items.
class TDirectoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDirectoryPanel(QWidget* parent = nullptr);
    [[nodiscard]] QComboBox* Combo() const { return FCombo; }
    // Shows `dir` and adds it to the history unless empty or there already.
    void SetDir(const QString& dir);
    [[nodiscard]] QStringList History() const;
    void ClearHistory();

private:
    QComboBox* FCombo;
};

// The file list, with the bar that shows while an operation runs: its
// Cancel button is the one control that works then.
class TCenterPanel : public QWidget {
    Q_OBJECT
public:
    explicit TCenterPanel(QWidget* parent = nullptr);
    [[nodiscard]] TFtpListView* List() const { return FList; }
    [[nodiscard]] QPushButton* CancelButton() const { return FCancel; }
    void ShowBusy(bool busy);

private:
    TFtpListView* FList;
    QWidget* FBusyBar;
    QLabel* FBusyText;
    QPushButton* FCancel;
};

// The log window: one line per message, the last 10,000 lines kept (a
// transfer logs a line per percent of every file). Lines reach the window
// in batches, at most ten times a second, so a batch of small files is not
// paced by the text layout.
class TLogPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10000;
    explicit TLogPanel(QWidget* parent = nullptr);
    void AddLine(const QString& line);
    // Shows the lines still waiting.
    void Flush();
    [[nodiscard]] QPlainTextEdit* Memo() const { return FMemo; }
    // Every line kept, waiting ones included.
    [[nodiscard]] QStringList Lines();

private:
    QPlainTextEdit* FMemo;
    QTimer* FFlushTimer;
    QStringList FPending;
};

}  // namespace kl
