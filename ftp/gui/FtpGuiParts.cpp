/*
 * Holds the inner panels of the FTP view. TDirectoryPanel keeps the visited folders in its
 * editable combo. TCenterPanel puts the file list above a busy bar that ShowBusy shows or hides.
 * TLogPanel queues lines in FPending, and a single-shot 100 ms timer appends each batch at once;
 * Lines() flushes first so callers see every line.
 */
#include "ftp/gui/FtpGuiParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "ftp/gui/FtpListView.h"
#include "ftp/gui/GuiText.h"

namespace kl {

TDirectoryPanel::TDirectoryPanel(QWidget* parent) : QWidget(parent), FCombo(new QComboBox(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    FCombo->setEditable(true);
    FCombo->setInsertPolicy(QComboBox::NoInsert);  // Enter changes folder; the history follows listings
    FCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(FCombo);
}

void TDirectoryPanel::SetDir(const QString& dir) {
    // Only non-empty folders not yet listed are added, compared exactly and case-sensitively, so
    // "/Pub" and "/pub" are both kept; the edit text is set even for an empty dir, which clears
    // the field.
    if (!dir.isEmpty() && FCombo->findText(dir, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) FCombo->addItem(dir);
    FCombo->setEditText(dir);
}

QStringList TDirectoryPanel::History() const {
    QStringList items;
    for (int i = 0; i < FCombo->count(); ++i) items.push_back(FCombo->itemText(i));
    return items;
}

void TDirectoryPanel::ClearHistory() {
    FCombo->clear();
    // clear() removes the items, and setEditText also empties the editable field.
    FCombo->setEditText(QString());
}

TCenterPanel::TCenterPanel(QWidget* parent)
    : QWidget(parent),
      FList(new TFtpListView(this)),
      FBusyBar(new QWidget(this)),
      FBusyText(new QLabel(QTr("Working ..."), FBusyBar)),
      FCancel(new QPushButton(QTr("Cancel"), FBusyBar)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FList, 1);
    // The bar's own layout holds both the text and the button, so hiding FBusyBar hides them
    // together.
    auto* bar = new QHBoxLayout(FBusyBar);
    bar->setContentsMargins(3, 0, 3, 0);
    bar->addWidget(FBusyText, 1);
    bar->addWidget(FCancel);
    FCancel->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(FBusyBar);
    // The bar stays hidden until ShowBusy(true).
    FBusyBar->hide();
}

void TCenterPanel::ShowBusy(bool busy) { FBusyBar->setVisible(busy); }

TLogPanel::TLogPanel(QWidget* parent)
    : QWidget(parent), FMemo(new QPlainTextEdit(this)), FFlushTimer(new QTimer(this)) {
    FFlushTimer->setSingleShot(true);
    FFlushTimer->setInterval(100);
    connect(FFlushTimer, &QTimer::timeout, this, &TLogPanel::Flush);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FMemo->setReadOnly(true);
    // The memo keeps at most kMaxLines blocks and drops the oldest first.
    FMemo->setMaximumBlockCount(kMaxLines);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(FMemo);
    setMinimumHeight(1);
    resize(width(), 96);
}

void TLogPanel::AddLine(const QString& line) {
    // one message, one line: a line break inside would fake further lines
    QString text = line;
    // Example: "a\r\nb" becomes "a  b".
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    FPending.push_back(text);
    // The queue is capped as well; dropping one line per add keeps it at or below kMaxLines.
    if (FPending.size() > kMaxLines) FPending.removeFirst();
    // Only the first line of a batch starts the timer, so later lines do not postpone the flush,
    // and flushes happen at most ten times a second.
    if (!FFlushTimer->isActive()) FFlushTimer->start();
}

void TLogPanel::Flush() {
    // Stopping the timer covers direct calls such as Lines(), so the next AddLine starts a fresh
    // 100 ms wait.
    FFlushTimer->stop();
    if (FPending.isEmpty()) return;
    // One append per batch means one layout pass, and each joined line becomes its own block.
    FMemo->appendPlainText(FPending.join(u'\n'));
    FPending.clear();
}

QStringList TLogPanel::Lines() {
    Flush();
    QStringList lines;
    // Blocks match lines one for one, since wrapping is off and AddLine removes line breaks.
    for (QTextBlock b = FMemo->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text());
    return lines;
}

}  // namespace kl
