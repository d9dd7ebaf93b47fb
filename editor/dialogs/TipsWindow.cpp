/*
 * Shows one tip at a time from the list given at construction. FCurrent indexes that list and
 * wraps around on Next. An empty list shows no text, and Next then does nothing. Close accepts the
 * dialog.
 */
#include "editor/dialogs/TipsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

TTipsWindow::TTipsWindow(QStringList tips, QWidget* parent) : QDialog(parent), FTips(std::move(tips)) {
    setWindowTitle(tr("Tips and Tricks"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(tr("Did you know..."));
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    header->setFont(bold);
    layout->addWidget(header);
    FText = new QLabel;
    FText->setWordWrap(true);
    FText->setMinimumSize(360, 90);
    FText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(FText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* next = new QPushButton(tr("&Next Tip"));
    auto* close = new QPushButton(tr("&Close"));
    buttons->addWidget(next);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &TTipsWindow::NextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Enter presses Close, not Next Tip.
    close->setDefault(true);
    FText->setText(TipText());
}

// Guards the empty list. Otherwise FCurrent is in range because NextTip wraps it.
QString TTipsWindow::TipText() const { return FTips.isEmpty() ? QString() : FTips[FCurrent]; }

void TTipsWindow::NextTip() {
    if (FTips.isEmpty()) return;
    // With three tips the index goes 0, 1, 2, 0.
    FCurrent = (FCurrent + 1) % static_cast<int>(FTips.size());
    FText->setText(TipText());
}

}  // namespace kl
