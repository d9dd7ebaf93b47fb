/*
 * Builds the desktop TEditorPrompts, in which each member is a lambda that shows a real Qt dialog
 * or calls a system service. The parent is captured through a QPointer, which turns null when the
 * widget is destroyed, so a prompt shown later gets no parent instead of a dangling one. The
 * update-error dialog is built here by hand. It has a message with the kind of change, a read-only
 * table of field values, and four radio choices whose button ids index the action table.
 */
#include "editor/dialogs/Prompts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kl {
namespace {

// Any kind other than insert or delete is shown as "Modified".
QString KindText(TUpdateKind kind) {
    switch (kind) {
        case TUpdateKind::ukInsert:
            return QObject::tr("Inserted");
        case TUpdateKind::ukDelete:
            return QObject::tr("Deleted");
        default:
            return QObject::tr("Modified");
    }
}

// The update-error dialog: kind of change, the database's message, the row's
// values, and the action to take. Closing it without OK aborts the apply.
TReconcileAction RunUpdateErrorDialog(QWidget* parent, const TReconcileInfo& info) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Update Error"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(QObject::tr("Update Type: %1").arg(KindText(info.Kind)) + QStringLiteral("\n") +
                               QString::fromStdString(info.Message));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message);

    // One row per field, with the name in column 0 and the value in column 1.
    auto* values = new QTableWidget(static_cast<int>(info.Values.size()), 2);
    values->setHorizontalHeaderLabels({QObject::tr("Field Name"), QObject::tr("Value")});
    values->horizontalHeader()->setStretchLastSection(true);
    values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < static_cast<int>(info.Values.size()); ++r) {
        const auto& [name, text] = info.Values[static_cast<std::size_t>(r)];
        values->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(name)));
        // Only the first 200 characters of each value are shown, which keeps a long text from
        // swamping its row.
        values->setItem(r, 1, new QTableWidgetItem(text.left(200)));
    }
    layout->addWidget(values);

    struct TChoice {
        const char* Caption;
        TReconcileAction Action;
    };
    // Each button's id is its index here, and that is how the checked button is mapped back to its
    // action. The order of the entries is the order shown, and the loop below relies on there
    // being exactly four.
    static const TChoice kChoices[] = {
        {"S&kip (keep the change, apply it later)", TReconcileAction::raSkip},
        {"&Abort", TReconcileAction::raAbort},
        {"&Cancel the change", TReconcileAction::raCancel},
        {"&Refresh the row from the database", TReconcileAction::raRefresh},
    };
    auto* group = new QButtonGroup(&dialog);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QObject::tr(kChoices[i].Caption));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // Skip starts checked, and an exclusive group cannot be left with none checked, so checkedId
    // stays between 0 and 3.
    group->button(0)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(520, 420);
    // Cancel or closing the window gives abort, whatever choice is selected.
    if (dialog.exec() != QDialog::Accepted) return TReconcileAction::raAbort;
    return kChoices[group->checkedId()].Action;
}

}  // namespace

TEditorPrompts DesktopPrompts(QWidget* parent) {
    // A QPointer becomes null when the parent is deleted, so the lambdas below can outlive it.
    QPointer<QWidget> owner(parent);
    TEditorPrompts p;
    p.AskYesNo = [owner](const QString& text) {
        return QMessageBox::warning(owner, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };
    p.ShowError = [owner](const QString& text) { QMessageBox::critical(owner, QApplication::applicationName(), text); };
    p.ShowInfo = [owner](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, owner);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    };
    p.ReconcileError = [owner](const TReconcileInfo& info) { return RunUpdateErrorDialog(owner, info); };
    p.ChooseFile = [owner] { return QFileDialog::getOpenFileName(owner); };
    // Opening a URL, beeping and running a given dialog need no parent, so these capture nothing.
    p.OpenDocument = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    p.Beep = [] { QApplication::beep(); };
    p.RunModal = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    p.AskPassword = [owner](const QString& text) {
        return QInputDialog::getText(owner, QApplication::applicationName(), text, QLineEdit::Password);
    };
    return p;
}

}  // namespace kl
