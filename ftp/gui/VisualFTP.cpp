// TKWVisualFTP: construction, loading, the busy state, the menu, keys and
// the client's work notifications. The operations are in
// VisualFTPOperations.cpp.
#include "ftp/gui/VisualFTP.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/KestError.h"
#include "ftp/client/FtpClient.h"
#include "ftp/gui/FtpGuiParts.h"
#include "ftp/gui/FtpListView.h"
#include "ftp/gui/GuiText.h"

namespace kl {

// Builds the layout: the directory panel sits above a vertical splitter holding the list and the
// log. Log lines are routed through LogHandler. The three transporters share FConn, both progress
// objects and one cancel test.
TKWVisualFTP::TKWVisualFTP(QWidget* owner)
    : QWidget(owner),
      FDirPanel(new TDirectoryPanel(this)),
      FCenter(new TCenterPanel(this)),
      FSplitter(new QSplitter(Qt::Vertical, this)),
      FLogPanel(new TLogPanel(this)) {
    setObjectName(QStringLiteral("KWVisualFTP"));
    resize(450, 250);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FDirPanel);
    FSplitter->addWidget(FCenter);
    FSplitter->addWidget(FLogPanel);
    FSplitter->setHandleWidth(3);
    FSplitter->setChildrenCollapsible(false);
    // Stretch 1 for the list and 0 for the log, so extra height goes to the list and the log keeps
    // its share.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    FSplitter->setSizes({154, 96});
    layout->addWidget(FSplitter, 1);

    FtpOptionsBehaviour.DialogParent = this;
    FLogger.OnLog = [this](const void* sender, TLogLevel level, const std::u16string& message) {
        LogHandler(sender, level, message);
    };
    FConn->SetLogger(&FLogger);
    // Progress idle calls go through the throttled PumpEvents rather than straight to
    // processEvents.
    for (const auto& p : {FFileProgress, FFilesProgress}) p->OnIdle = [this] { PumpEvents(); };
    for (IFtpFileTransporter* t :
         std::initializer_list<IFtpFileTransporter*>{FUploader.get(), FDownloader.get(), FDeleter.get()}) {
        t->SetConnection(FConn);
        t->SetFileProgress(FFileProgress);
        t->SetFilesProgress(FFilesProgress);
    }
    // The predicate reads FCancelRequested each time a transporter asks, so a Cancel made after
    // the transfer started is still seen.
    const auto cancelled = [this] { return FCancelRequested; };
    FUploader->IsCancelled = FDownloader->IsCancelled = FDeleter->IsCancelled = cancelled;

    connect(CancelButton(), &QPushButton::clicked, this, &TKWVisualFTP::Cancel);
    // Both the combo and its line edit are filtered, because key presses go to the line edit while
    // the user types. eventFilter turns Return, Enter and Up there into folder changes.
    FDirPanel->Combo()->installEventFilter(this);
    FDirPanel->Combo()->lineEdit()->installEventFilter(this);
    TFtpListView* list = FCenter->List();
    list->OnKey = [this](QKeyEvent* e) { return ListKey(e); };
    list->OnSelectionChanged = [this] {
        // the folder shown is the one listed: no server round trip per click
        if (!FListedDir.empty()) FDirPanel->SetDir(ToQ(FListedDir));
        FCenter->List()->UpdateSelectionFlags();
        UpdateActions();
    };
    list->OnDrop = [this](const QStringList& paths) { UploadDropped(paths); };
}

TKWVisualFTP::~TKWVisualFTP() {
    // FDestroying stops LeaveBusy from touching widgets and StartsNow from allowing new work
    // during teardown.
    FDestroying = true;
    if (FFtp && FBusy == 0 && FConn->Connected()) FConn->Disconnect();
    // SetFtp(nullptr) clears the client's work callbacks, which capture this.
    SetFtp(nullptr);
    FLogger.OnLog = nullptr;
    // the parts go after this body: nothing of theirs may call back in here
    TFtpListView* list = List();
    list->OnKey = nullptr;
    list->OnSelectionChanged = nullptr;
    list->OnDrop = nullptr;
    list->OnDoubleClick = nullptr;
    list->Model().OnEdited = nullptr;
}

void TKWVisualFTP::SetFtp(TFtpClient* client) {
    // The callbacks are cleared only on the client being replaced, since they capture this.
    // Passing the same client again just hooks it once more.
    if (FFtp && FFtp != client) {
        FFtp->OnWorkBegin = nullptr;
        FFtp->OnWork = nullptr;
        FFtp->OnWorkEnd = nullptr;
        FFtp->OnIdle = nullptr;
    }
    FFtp = client;
    FConn->SetFtp(client);
    HookClient();
}

void TKWVisualFTP::HookClient() {
    if (!FFtp) return;
    FFtp->OnWorkBegin = [this](TWorkMode mode, int64_t expected) { WorkBegin(expected, mode == TWorkMode::wmWrite); };
    FFtp->OnWork = [this](TWorkMode, int64_t count) { Work(count); };
    FFtp->OnWorkEnd = [this](TWorkMode) { WorkEnd(); };
    // This runs the event loop on every idle call, without the throttle that PumpEvents applies.
    FFtp->OnIdle = [] { QCoreApplication::processEvents(); };
}

QStringList TKWVisualFTP::FtpHistory() const { return FDirPanel->History(); }

void TKWVisualFTP::SetFtpHistory(const QStringList& folders) {
    // The edit text is saved and restored around the SetDir calls, so refilling the history does
    // not change the folder shown.
    const QString shown = DirCombo()->currentText();
    FDirPanel->ClearHistory();
    for (const QString& f : folders) FDirPanel->SetDir(f);
    DirCombo()->setEditText(shown);
}
TFtpListView* TKWVisualFTP::List() const { return FCenter->List(); }
QComboBox* TKWVisualFTP::DirCombo() const { return FDirPanel->Combo(); }
QPushButton* TKWVisualFTP::CancelButton() const { return FCenter->CancelButton(); }
QString TKWVisualFTP::ListedDir() const { return ToQ(FListedDir); }

void TKWVisualFTP::Loaded() {
    // Needs the client set first. It wires everything that depends on options: panel visibility,
    // privileges, icons and the menu.
    if (!FFtp) throw EKestError((objectName() + u'.' + QTr("IdFTP must be assigned")).toStdString());
    // A host's own OnGetLocalFile is kept; only a missing one falls back to DefaultLocalFile.
    if (!OnGetLocalFile)
        OnGetLocalFile = [this](const void*, const QString& remote, QString& local) {
            local = DefaultLocalFile(remote);
        };
    // read at each call, so a host may set the events later
    FFileProgress->SetOnProgress([this](const void* sender, int64_t position, int64_t maximum) {
        if (OnFileProgress) OnFileProgress(sender, position, maximum);
    });
    FFilesProgress->SetOnProgress([this](const void* sender, int64_t position, int64_t maximum) {
        if (OnFilesProgress) OnFilesProgress(sender, position, maximum);
    });
    FDirPanel->setVisible(FtpOptionsView.ShowRemoteDirectory);
    FLogPanel->setVisible(FtpOptionsView.ShowLogWindow);
    HookClient();
    BuildMenu();
    const QList<QIcon>& images = FtpOptionsView.ActionImages;
    if (!images.isEmpty()) {
        // A non-empty image list must cover every action, and icons are assigned in TPanelAction
        // order.
        if (images.size() < paCount)
            throw EKestError(
                (objectName() + QStringLiteral(": FtpOptionsView.ActionImages needs ") + QTr("at least 7 images."))
                    .toStdString());
        for (int a = 0; a < paCount; ++a) FActions[a]->setIcon(images[a]);
    }
    List()->SetPopupMenu(FPopup);
    List()->SetReadOnly(!FtpClientPrivileges.Has(cpAllowRename));
    List()->Model().OnEdited = [this](int row, const QString& text) {
        // after the editor has closed: the rename runs the event loop
        const std::string old = List()->Model().Row(row).RawName;
        QTimer::singleShot(0, this, [this, old, text] { RenameEdited(old, text); });
    };
    List()->OnDoubleClick = [this] { OpenSelected(); };
    FLogger.Info(FromQ(QStringLiteral("TKWVisualFTP ") + FtpVersion()));
    FLogger.Info(
        FromQ(QFmt("Using %0:s", {QStringLiteral("KestLoomz FTP client ") + QStringLiteral(KL_FTP_GUI_VERSION)})));
    List()->UpdateColumns(Connected(), FtpOptionsView);
    UpdateActions();
}

void TKWVisualFTP::BuildMenu() {
    // Built only once; later calls keep the existing menu and actions.
    if (FPopup) return;
    FPopup = new QMenu(this);
    const struct {
        TPanelAction Action;
        const char* Caption;
        const char* Hint;
    } kActions[] = {
        {paOpen, "(runtime)", "Open folder / download selected file"},
        {paDownload, "Download", "Download the selected folder"},
        {paDelete, "Delete", "Delete the selected file or folder"},
        {paRename, "Rename", "Rename the selected object"},
        {paNewFolder, "New folder", "Create a new folder on the FTP server"},
        {paRefresh, "Refresh", "Refresh the display"},
        {paBack, "Back", "Back to the parent folder"},
    };
    for (const auto& a : kActions) {
        QAction* action = new QAction(QTr(a.Caption), this);
        action->setStatusTip(QTr(a.Hint));
        action->setToolTip(QTr(a.Hint));
        // Every action starts disabled; UpdateActions enables each one from the connection, the
        // selection and the privileges.
        action->setEnabled(false);
        FActions[a.Action] = action;
    }
    FActions[paDelete]->setShortcut(QKeySequence::Delete);
    FActions[paRename]->setShortcut(Qt::Key_F2);
    FActions[paRefresh]->setShortcut(Qt::Key_F5);
    for (QAction* a : FActions) a->setShortcutContext(Qt::WidgetShortcut);  // the list's keys do the work
    connect(FActions[paOpen], &QAction::triggered, this, &TKWVisualFTP::OpenSelected);
    connect(FActions[paDownload], &QAction::triggered, this, &TKWVisualFTP::DownloadSelected);
    connect(FActions[paDelete], &QAction::triggered, this, &TKWVisualFTP::DeleteSelected);
    connect(FActions[paRename], &QAction::triggered, this, &TKWVisualFTP::RenameSelected);
    connect(FActions[paNewFolder], &QAction::triggered, this, &TKWVisualFTP::AskNewFolder);
    connect(FActions[paRefresh], &QAction::triggered, this, &TKWVisualFTP::Refresh);
    connect(FActions[paBack], &QAction::triggered, this, &TKWVisualFTP::GoBack);

    FPopup->addAction(FActions[paOpen]);
    FPopup->addSeparator();
    FPopup->addAction(FActions[paDownload]);
    FPopup->addAction(FActions[paDelete]);
    FPopup->addAction(FActions[paRename]);
    FPopup->addAction(FActions[paNewFolder]);
    FViewMenu = List()->ViewMenu(FPopup);
    FViewMenu->menuAction()->setStatusTip(QTr("Change view style"));
    FPopup->addMenu(FViewMenu);
    FPopup->addSeparator();
    QMenu* order = List()->OrderMenu();
    order->menuAction()->setStatusTip(QTr("Change order"));
    FPopup->addMenu(order);
    FPopup->addSeparator();
    auto* types = new QMenu(QTr("Transfer type"), FPopup);
    auto* group = new QActionGroup(types);
    FAscii = types->addAction(QTr("ASCII"));
    FBinary = types->addAction(QTr("Binary"));
    for (QAction* a : {FAscii, FBinary}) {
        a->setCheckable(true);
        group->addAction(a);
        // Sets the client's type when there is a client, and logs the type in effect either way.
        connect(a, &QAction::triggered, this, [this, a] {
            if (FFtp) FFtp->TransferType = a == FAscii ? TFtpTransferType::ftASCII : TFtpTransferType::ftBinary;
            LogTransferType();
        });
    }
    // The checked item follows the client's current type. Without a client, Binary is checked.
    const bool ascii = FFtp && FFtp->TransferType == TFtpTransferType::ftASCII;
    (ascii ? FAscii : FBinary)->setChecked(true);
    FTransferTypeItem = FPopup->addMenu(types);
    FTransferTypeItem->setVisible(FtpClientPrivileges.Has(cpSwitchTransferType));
    FPopup->addAction(FActions[paRefresh]);
    FPopup->addSeparator();
    FPopup->addAction(FActions[paBack]);
}

void TKWVisualFTP::UpdateActions() {
    // Does nothing before BuildMenu, since the actions do not exist yet.
    if (!FPopup) return;
    // Every action needs an idle, connected panel. Each action then adds its own selection flag
    // and privilege.
    const bool common = FBusy == 0 && Connected();
    const TSelectionFlags& f = List()->Flags();
    const TFtpPrivileges& p = FtpClientPrivileges;
    FActions[paOpen]->setEnabled(common && (f.SingleFolder || (f.SingleFile && p.Has(cpAllowDownload))));
    FActions[paOpen]->setText(f.SingleFolder ? QTr("Open") : QTr("Get File"));
    FActions[paDownload]->setEnabled(common && p.Has(cpAllowDownload) && f.CanDownloadBatch);
    FActions[paDelete]->setEnabled(common && p.Has(cpAllowDelete) && f.CanDelete);
    FActions[paRename]->setEnabled(common && p.Has(cpAllowRename) && f.CanRename);
    FActions[paNewFolder]->setEnabled(common && p.Has(cpAllowNewFolder));
    FActions[paRefresh]->setEnabled(common);
    // Back is disabled at the root and when no folder is listed.
    FActions[paBack]->setEnabled(common && FListedDir != u"/" && !FListedDir.empty());
    FViewMenu->setEnabled(common);
    List()->OrderMenu()->setEnabled(common);
    FTransferTypeItem->setEnabled(FBusy == 0);  // never mid-batch
}

bool TKWVisualFTP::StartsNow() const { return FBusy == 0 && !FDestroying; }

void TKWVisualFTP::EnterBusy() {
    // Calls nest. Only the first level clears the cancel flag and locks the list and the folder
    // panel, so a nested operation cannot drop a pending Cancel.
    if (FBusy++ > 0) return;
    FCancelRequested = false;
    List()->setEnabled(false);
    List()->SetAcceptsDrops(false);
    List()->setCursor(Qt::WaitCursor);
    FDirPanel->setEnabled(false);
    FCenter->ShowBusy(true);
    UpdateActions();
}

void TKWVisualFTP::LeaveBusy() {
    // A call at zero is ignored, and only the outermost exit unlocks. During destruction the count
    // still drops, but the widgets are left alone.
    if (FBusy == 0 || --FBusy > 0) return;
    if (FDestroying) return;
    List()->setEnabled(true);
    List()->unsetCursor();
    FDirPanel->setEnabled(true);
    FCenter->ShowBusy(false);
    // Drops are accepted again only with cpAllowUpload.
    List()->SetAcceptsDrops(FtpClientPrivileges.Has(cpAllowUpload));
    List()->UpdateSelectionFlags();
    UpdateActions();
    List()->CurrentView()->setFocus();
    FLogPanel->Flush();
    // A close postponed by QueryClose is signalled here. The zero timer makes OnCloseReady run
    // after this call has returned.
    if (FCloseWhenIdle) {
        FCloseWhenIdle = false;
        if (OnCloseReady) QTimer::singleShot(0, this, [this] { OnCloseReady(); });
    }
}

void TKWVisualFTP::SetBusy(bool busy) {
    if (busy) {
        // Host holds are counted apart from the panel's own levels, so SetBusy(false) without a
        // matching SetBusy(true) cannot release an operation's busy level.
        ++FHostHolds;
        EnterBusy();
    } else if (FHostHolds > 0) {
        --FHostHolds;
        LeaveBusy();
    }
}

void TKWVisualFTP::Cancel() {
    // Ignored when idle or already cancelling, so the log line appears only once.
    if (FBusy == 0 || FCancelRequested) return;
    FCancelRequested = true;  // the transfer ends at its next chunk, the batch before its next file
    FLogger.Info(FromQ(QTr("Cancelling ...")));
}

bool TKWVisualFTP::QueryClose() {
    // While busy this returns false. On a yes answer the operation is cancelled, and LeaveBusy
    // signals OnCloseReady once the panel is idle.
    if (FBusy == 0) return true;
    if (GetConfirmation("An operation is running. Cancel it?", {}, true)) {
        Cancel();
        FCloseWhenIdle = true;
    }
    return false;
}

void TKWVisualFTP::Guarded(const std::function<void()>& action) {
    // Any exception from the action becomes a logged error and an error box, so none leaves the
    // caller.
    try {
        action();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QTr("Unexpected failure"));
    }
}

void TKWVisualFTP::ShowError(const QString& text) {
    FLogger.Error(FromQ(text));
    FtpOptionsBehaviour.ShowErrorBox(text);
}

bool TKWVisualFTP::GetConfirmation(const char* format, std::initializer_list<QString> args, bool defaultNo) {
    return FtpOptionsBehaviour.GetConfirmation(QFmt(format, args), defaultNo);
}

void TKWVisualFTP::LogTransferType() {
    const bool ascii = FFtp && FFtp->TransferType == TFtpTransferType::ftASCII;
    FLogger.Info(FromQ(QFmt("Transfer type set to %0:s", {ascii ? QTr("ASCII") : QTr("Binary")})));
}

void TKWVisualFTP::ShowStatus(const TTransferStatus& status) {
    if (!status.Changed) return;
    // a duration, not a time of day: "0:00:12"
    const auto seconds = int64_t(std::llround(std::clamp(status.RemainingTime * 86400.0, 0.0, 359999.0)));
    const QString remaining = QStringLiteral("%1:%2:%3")
                                  .arg(seconds / 3600)
                                  .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                                  .arg(seconds % 60, 2, 10, QChar(u'0'));
    FLogger.Info(FromQ(QFmt("%0:s%1:s at %2:s KB/sec. (remaining time: %3:s)",
                            {QString::number(status.Percent), QStringLiteral("%"),
                             QLocale().toString(double(status.RateKBps) / 10000.0, 'f', 1), remaining})));
}

void TKWVisualFTP::ResetView() {
    // Returns the panel to an empty state: no entries, zero counts, no history, no listed folder
    // and reset progress. The columns follow Connected().
    List()->ClearEntries();
    List()->Model().FileCount = List()->Model().DirCount = 0;
    List()->Model().TotalBytes = 0;
    List()->UpdateColumns(Connected(), FtpOptionsView);
    FDirPanel->ClearHistory();
    FListedDir.clear();
    FFileProgress->Reset();
    FFilesProgress->Reset();
    List()->UpdateSelectionFlags();
    UpdateActions();
}

void TKWVisualFTP::LogHandler(const void*, TLogLevel level, const std::u16string& message) {
    const QString line = ToQ(message);
    FLogPanel->AddLine(line);
    // Every line goes to the log panel first; the host's OnLogLine sees the same text with its
    // level.
    if (OnLogLine) OnLogLine(level, line);
}

void TKWVisualFTP::WorkBegin(int64_t expected, bool write) {
    // While cancelling, the progress is left untouched.
    if (FCancelRequested && FFtp) {
        FFtp->Abort();  // inside the transfer: it ends at its first chunk
        return;
    }
    // A read of unknown size (expected 0 or less) keeps the previous maximum; a write always sets
    // it.
    if (write || expected > 0) FFileProgress->SetMaximum(expected);
    FFileProgress->Start();
    TTransferStatus status;
    FFileProgress->GetStatus(0, status);
    ShowStatus(status);
}

void TKWVisualFTP::Work(int64_t count) {
    FFileProgress->SetPosition(count);
    TTransferStatus status;
    FFileProgress->GetStatus(count, status);  // runs the event loop once
    ShowStatus(status);
    // Checked after every chunk too, so a Cancel made during a transfer stops it at the next Work
    // call.
    if (FCancelRequested && FFtp) FFtp->Abort();
}

void TKWVisualFTP::WorkEnd() {
    // Filled to the maximum, so the bar shows the file as complete however the last chunk ended.
    FFileProgress->SetPosition(FFileProgress->GetMaximum());
    PumpEvents();
}

void TKWVisualFTP::PumpEvents() {
    // Small files end within a millisecond: running the loop (and repainting
    // the progress) after each would cost more than sending them.
    if (FPumped.isValid() && FPumped.elapsed() < kPumpIntervalMs) return;
    QCoreApplication::processEvents();
    FPumped.start();
}

bool TKWVisualFTP::ListKey(QKeyEvent* event) {
    if (!Connected()) return false;
    // Flags and actions are refreshed first, so the enabled checks below match the current
    // selection. Returning true consumes the key.
    List()->UpdateSelectionFlags();
    UpdateActions();
    const auto run = [&](TPanelAction a) {
        if (FActions[a]->isEnabled()) FActions[a]->trigger();
        return true;  // taken even when off: F2 must not start an edit past Rename
    };
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return run(paOpen);
        case Qt::Key_Delete:
            return run(paDelete);
        case Qt::Key_F2:
            return run(paRename);
        case Qt::Key_F5:
            return run(paRefresh);
        default:
            return false;
    }
}

bool TKWVisualFTP::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == FDirPanel->Combo() || watched == FDirPanel->Combo()->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter open the typed folder, and Up goes to the parent. These keys are
        // consumed even when busy or disconnected, so the combo never handles them itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up) {
            if (StartsNow() && Connected()) {
                if (key == Qt::Key_Up)
                    GoBack();
                else
                    ChangeDir(FDirPanel->Combo()->currentText());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kl
