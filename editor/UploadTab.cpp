/*
 * Lists the current project's files changed since its last upload and sends the ticked ones over
 * FTP into the same relative folders under the server's folder. A refresh bumps the generation and
 * starts a TUploadScan. Its batches are queued in FPending and added a few milliseconds per
 * event-loop turn, so the window keeps answering. Connecting fills the client from the settings,
 * asks for the password, settles an untrusted TLS certificate with the user, then records the
 * remote root. An upload walks the list in its shown order and stops at the first failure. Only a
 * complete upload stores the scan's start time as the new upload time.
 */
#include "editor/UploadTab.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/KestError.h"
#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/data/DataSet.h"
#include "ftp/client/FtpClient.h"
#include "ftp/gui/CertificateQuestion.h"
#include "ftp/gui/ConfigForm.h"
#include "ftp/gui/FtpPassword.h"
#include "ftp/gui/FtpSettings.h"
#include "ftp/gui/VisualFTP.h"

namespace kl {

namespace {

// Item data role holding each cell's raw value (path, folder, local ms, size) next to its shown
// text; SendTicked reads path and folder from here, not from the text.
constexpr int kStored = Qt::UserRole;
// A TDateTime counts days as a double, so days times this gives milliseconds: 0.5 days is 43200000
// ms.
constexpr double kMsPerDay = 86400000.0;

// Whole milliseconds of a local TDateTime (the stamp is kept to the ms).
qint64 ToLocalMs(TDateTime t) { return static_cast<qint64>(std::floor(t * kMsPerDay + 1e-6)); }

// An entry with its sort keys kept as the values they compare by.
class TUploadItem : public QTreeWidgetItem {
public:
    // NameKey holds the full path, not just the file name, so sorting by Name orders by folder
    // first. Byte-wise order of UTF-8 is code-point order.
    QByteArray NameKey, FolderKey;  // UTF-8: compared byte-wise, case matters
    // Same units as the TUploadCandidate they are copied from; SortList compares these directly.
    qint64 Modified = 0, Size = 0;
};

// Days from 1899-12-30 (where TDateTime counts from) to 1970-01-01.
constexpr qint64 kUnixEpochDays = 25569;

// Taking off 25569 days turns local ms since 1899-12-30 into ms since 1970-01-01, and reading that
// as UTC leaves the wall-clock digits untouched. For example, 2209161600000 becomes 0 and is shown
// as 1970-01-01 00:00:00.
QString ShowTime(qint64 localMs) {
    // Already local wall-clock time: shown as it is, no zone applied.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(localMs - kUnixEpochDays * 86400000LL, Qt::UTC);
    // The default locale formats the date short and the time with seconds.
    const QLocale locale;
    return locale.toString(at.date(), QLocale::ShortFormat) + u' ' + locale.toString(at.time(), QLocale::LongFormat);
}

// "/www" + "images/thumbs" -> "/www/images/thumbs"
QString RemoteJoin(const QString& root, const QString& relative) {
    // Adds a slash only when the root lacks one: "/" + "a" gives "/a", not "//a".
    return root.endsWith(u'/') ? root + relative : root + u'/' + relative;
}

// The server's reply with its code, or the local reason.
QString FtpErrorText(const std::exception& e) {
    // A server reply carries its numeric code, which is put in front of the text; any other
    // exception gives only its text.
    if (const auto* reply = dynamic_cast<const EFtpReplyError*>(&e))
        return QString::number(reply->Code) + u' ' + QString::fromUtf8(e.what());
    return QString::fromUtf8(e.what());
}

// Returns nullopt when the dialog is cancelled, so the caller connects to nothing. An accepted
// empty field returns an empty string. The field starts with the current password.
std::optional<QString> AskPassword(QWidget* parent, const QString& label, const QString& current) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(TUploadTab::tr("Enter FTP server password"));
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setTextValue(current);
    dialog.resize(320, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

}  // namespace

// The client is owned here and shared by the panel (FVisual) and FUploadConn, so both work on the
// one connection.
TUploadTab::TUploadTab(Tdm1& dm, TMainForm& mainForm)
    : FDm(dm),
      FMain(mainForm),
      FActConnect(mainForm.ActConnect()),
      FActUpload(mainForm.ActUpload()),
      FActSettings(mainForm.ActSettings()),
      FClient(std::make_unique<TFtpClient>()) {
    setObjectName(QStringLiteral("UploadTab"));
    FClient->Passive = false;  // active data connections
    FClient->TransferType = TFtpTransferType::ftBinary;

    FListLine = new QLabel(this);
    FListLine->setObjectName(QStringLiteral("UploadListLine"));

    FList = new QTreeWidget;
    FList->setObjectName(QStringLiteral("lvwUpload"));
    FList->setToolTip(tr("List of upload files."));
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setHeaderLabels({tr("Name"), tr("Destination"), tr("Last Modified"), tr("Size")});
    // The header's Size label is right-aligned to match the numbers each row aligns right in
    // AddUploadCandidate.
    FList->headerItem()->setTextAlignment(ucSize, Qt::AlignRight | Qt::AlignVCenter);
    const int widths[] = {240, 80, 136, 51};
    for (int c = 0; c < 4; ++c) FList->setColumnWidth(c, widths[c]);
    // Header clicks go to lvwUploadColumnClick, which sorts by this tab's own keys; the sort
    // indicator stays hidden.
    FList->header()->setSectionsClickable(true);
    FList->header()->setSortIndicatorShown(false);
    connect(FList->header(), &QHeaderView::sectionClicked, this, &TUploadTab::lvwUploadColumnClick);

    FSelectAll = new QCheckBox(tr("Select/unselect all"));
    FSelectAll->setObjectName(QStringLiteral("CbxSelectAll"));
    FSelectAll->setToolTip(tr("Select/Unselect all upload items"));
    // clicked, not toggled: the setCheckState calls in RefreshUploadList and CbxSelectAllClick do
    // not call back here.
    connect(FSelectAll, &QCheckBox::clicked, this, &TUploadTab::CbxSelectAllClick);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(FList);
    leftLayout->addWidget(FSelectAll);

    FVisual = new TKWVisualFTP;
    FVisual->setObjectName(QStringLiteral("KWVisualFTP1"));
    FVisual->SetFtp(FClient.get());
    FVisual->FtpClientPrivileges = {cpAllowDelete | cpAllowDownload | cpAllowNewFolder | cpAllowUpload | cpAllowRename};
    FVisual->FtpLogger().LogLevel = logInfo;
    FVisual->FtpOptionsBehaviour.AutoVerifyFile = true;
    FVisual->FtpOptionsBehaviour.ShowErrorDialog = true;
    // The tab asks for the password itself (PasswordPrompt in btnConnectClick), so the panel's own
    // password dialog stays off.
    FVisual->FtpOptionsBehaviour.ShowPasswordDialog = false;
    // The panel's questions and errors take the editor's one path to the user.
    FVisual->FtpOptionsBehaviour.Dialogs.ShowError = [this](QWidget*, const QString& text) {
        // FHeldErrors is set only while ConnectPanel runs FVisual->Connect. Errors are gathered
        // there and shown only if the failure is not a certificate question.
        if (FHeldErrors)
            FHeldErrors->push_back(text);
        else
            ShowError(text);
    };
    FVisual->FtpOptionsBehaviour.Dialogs.AskYesNo = [this](QWidget*, const QString& text, bool) {
        // With no AskYesNo hook the answer is no.
        return FDm.Prompts().AskYesNo && FDm.Prompts().AskYesNo(text);
    };
    FVisual->FtpOptionsView.AutoWidth = true;
    FVisual->FtpOptionsView.ShowLogWindow = true;
    FVisual->FtpOptionsView.ShowRemoteDirectory = true;
    FVisual->OnFileProgress = [this](const void*, int64_t position, int64_t maximum) {
        KWVisualFTP1FileProgress(position, maximum);
    };
    FVisual->OnConnect = [this] { FMain.UpdateActions(); };
    FVisual->OnDisconnect = [this] {
        FRemoteRoot.clear();
        FMain.UpdateActions();
    };
    FVisual->OnLogLine = [this](TLogLevel level, const QString& line) {
        // The latest error-level log line is kept; SendTicked clears it before each file and
        // quotes it when that file's Put fails.
        if (level >= logError) FLastError = line;
    };
    // The close is posted to the event loop, so the window closes after the panel's callback has
    // returned.
    FVisual->OnCloseReady = [this] { QTimer::singleShot(0, &FMain, &QWidget::close); };
    // Called after every option above is set, so the panel starts with them.
    FVisual->Loaded();

    // Uploads go through the panel's client and logger, so each file's log lines appear in the
    // panel's log window.
    FUploadConn.SetFtp(FClient.get());
    FUploadConn.SetLogger(&FVisual->FtpLogger());

    FSplitter = new QSplitter(Qt::Horizontal);
    FSplitter->addWidget(left);
    FSplitter->addWidget(FVisual);
    FSplitter->setStretchFactor(0, 3);
    FSplitter->setStretchFactor(1, 2);

    FProgressFile = new QProgressBar;
    FProgressFile->setObjectName(QStringLiteral("ProgressFile"));
    FProgressFiles = new QProgressBar;
    FProgressFiles->setObjectName(QStringLiteral("ProgressFiles"));
    for (QProgressBar* bar : {FProgressFile, FProgressFiles}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(tr("Current file")), 0, 0);
    bars->addWidget(FProgressFile, 0, 1);
    bars->addWidget(new QLabel(tr("Transferred files")), 1, 0);
    bars->addWidget(FProgressFiles, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FListLine);
    layout->addWidget(FSplitter, 1);
    layout->addLayout(bars);

    // Both are replaceable members; by default they show the password dialog and the settings
    // dialog over this tab's window.
    PasswordPrompt = [this](const QString& label, const QString& current) { return AskPassword(this, label, current); };
    ConfigDialog = [this] { return ShowConfigDialog(window(), [this](const QString& text) { ShowError(text); }); };

    // Batch and Finished arrive on this object's thread, so the slots below touch the widgets
    // directly.
    connect(&FScan, &TUploadScan::Batch, this, &TUploadTab::ScanBatch);
    connect(&FScan, &TUploadScan::Finished, this, &TUploadTab::ScanFinished);
    connect(FActConnect, &QAction::triggered, this, &TUploadTab::btnConnectClick);
    connect(FActUpload, &QAction::triggered, this, &TUploadTab::btnTransferClick);
    connect(FActSettings, &QAction::triggered, this, &TUploadTab::ShowSettings);
    ShowListLine();
    UpdateActions();
}

TUploadTab::~TUploadTab() {
    // Stop waits for the worker, so no batch can arrive for a tab being torn down.
    FScan.Stop();
    // The panel goes before the client it drives, calling nothing back.
    FVisual->OnConnect = FVisual->OnDisconnect = FVisual->OnCloseReady = nullptr;
    FVisual->OnLogLine = nullptr;
    FVisual->OnFileProgress = nullptr;
    delete FVisual;
    FVisual = nullptr;
}

// Without a ShowError hook, errors are dropped.
void TUploadTab::ShowError(const QString& text) const {
    if (FDm.Prompts().ShowError) FDm.Prompts().ShowError(text);
}

// The list -------------------------------------------------------------------------------------

void TUploadTab::RefreshUploadList() {
    if (FTransferring) return;  // the transfer walks this list
    // Stopping, then bumping the generation, makes ScanBatch and ScanFinished drop anything still
    // queued from the old scan.
    FScan.Stop();
    ++FGeneration;
    FList->clear();
    // A drain of the old scan may have left painting off; it is turned back on for the cleared
    // list.
    FList->setUpdatesEnabled(true);
    FPending.clear();
    FScanEnded = false;
    // Partly checked until the user clicks: new rows start ticked, but the user may untick some.
    FSelectAll->setTristate(true);
    FSelectAll->setCheckState(Qt::PartiallyChecked);
    // -1 means no project: no scan starts, FScanning stays false, and the list stays empty.
    FListProjectId = FDm.CurrentProjectId();
    FScanning = false;
    if (FListProjectId != -1) {
        FListProjectName = FDm.QryEditProject()->AsString("PROJECT_NAME");
        FSince = FDm.LastUploadTime();
        // The stamp is this moment on this machine's clock: a file changed
        // from now on is newer than the stamp and is offered next time.
        FScanStart = std::floor(NowLocal() * kMsPerDay) / kMsPerDay;
        FScanning = true;
        // The key and direction the worker sorts by are remembered; DrainPending re-sorts only if
        // the user picked another one meanwhile.
        FScanSortKey = FSortKey;
        FScanDescending = FDescending[static_cast<std::size_t>(FSortKey)];
        // A stamp of 0 or less means never uploaded; the lowest qint64 then lets every file pass
        // the "newer than" test.
        FScan.Start(FGeneration, QString::fromStdString(FDm.CurrentProjectFolder()),
                    FSince > 0 ? ToLocalMs(FSince) : std::numeric_limits<qint64>::min(),
                    static_cast<TUploadSortKey>(FScanSortKey), FScanDescending);
    }
    ShowListLine();
    FMain.UpdateActions();
}

void TUploadTab::ScanBatch(int generation, const std::vector<TUploadCandidate>& files) {
    if (generation != FGeneration) return;  // of a scan already replaced
    // Batches are only queued here; DrainPending adds them to the list in slices.
    FPending.insert(FPending.end(), files.begin(), files.end());
    ScheduleDrain();
}

void TUploadTab::ScanFinished(int generation) {
    // The end is only flagged; DrainPending finishes the scan once FPending is empty.
    if (generation != FGeneration) return;
    FScanEnded = true;
    ScheduleDrain();
}

void TUploadTab::ScheduleDrain() {
    // At most one drain is queued at a time, however many batches arrive.
    if (FDrainScheduled) return;
    FDrainScheduled = true;
    QTimer::singleShot(0, this, &TUploadTab::DrainPending);
}

void TUploadTab::DrainPending() {
    // The worker is faster than the list: a few milliseconds of entries per
    // turn of the event loop keep the window answering, and the list is
    // repainted a few times a second only (each paint lays out every row).
    FDrainScheduled = false;
    // Four milliseconds per turn, added 32 at a time, so the clock is read once per 32 entries.
    QElapsedTimer budget;
    budget.start();
    // Painting goes off at the first drain of a burst, and FListShown times how long the list has
    // been frozen.
    if (FList->updatesEnabled()) {
        FList->setUpdatesEnabled(false);
        FListShown.start();
    }
    while (!FPending.empty() && budget.elapsed() < 4) {
        const std::size_t n = std::min<std::size_t>(FPending.size(), 32);
        for (std::size_t i = 0; i < n; ++i) AddUploadCandidate(FPending[i]);
        FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Painting comes back once the queue is empty or after 250 ms frozen. The next drain freezes
    // it again and restarts the clock, so a long scan repaints about four times a second.
    if (FPending.empty() || FListShown.elapsed() >= 250) FList->setUpdatesEnabled(true);
    if (!FPending.empty()) {
        ScheduleDrain();
        return;
    }
    // Nothing to finish while the worker still runs or once finishing has already been done;
    // FScanning false also covers the case of no project.
    if (!FScanEnded || !FScanning) return;
    FScanning = false;
    // The files came sorted; only a key chosen meanwhile needs a sort.
    if (FSortKey != FScanSortKey || FDescending[static_cast<std::size_t>(FSortKey)] != FScanDescending) SortList();
    ShowListLine();
    FMain.UpdateActions();
}

// Every new row starts ticked. The shown text, the kStored value and the TUploadItem sort keys are
// all filled from the one candidate.
void TUploadTab::AddUploadCandidate(const TUploadCandidate& file) {
    auto* item = new TUploadItem;
    item->NameKey = file.Path.toUtf8();
    item->FolderKey = file.Folder.toUtf8();
    item->Modified = file.Modified;
    item->Size = file.Size;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ucName, Qt::Checked);
    item->setText(ucName, file.Path);
    item->setData(ucName, kStored, file.Path);
    item->setText(ucDestination, file.Folder);
    item->setData(ucDestination, kStored, file.Folder);
    item->setText(ucModified, ShowTime(file.Modified));
    item->setData(ucModified, kStored, file.Modified);
    item->setText(ucSize, QString::number(file.Size));
    item->setData(ucSize, kStored, file.Size);
    item->setTextAlignment(ucSize, Qt::AlignRight | Qt::AlignVCenter);
    FList->addTopLevelItem(item);
}

// %n picks the singular or plural form for the row count.
void TUploadTab::ShowListLine() {
    QString text;
    if (FListProjectId == -1) {
        text = tr("Build a project to list the files to upload.");
    } else {
        const QString since = FSince > 0 ? tr("changed since the last upload on %1").arg(ShowTime(ToLocalMs(FSince)))
                                         : tr("never uploaded: every file is listed");
        text = tr("Project \"%1\", files %2.").arg(FListProjectName, since);
        text += FScanning ? tr(" Scanning...") : tr(" %n file(s).", nullptr, FList->topLevelItemCount());
    }
    FListLine->setText(text);
}

// Any state other than Unchecked counts as Checked, so after the first click the box and every row
// hold only two states.
void TUploadTab::CbxSelectAllClick() {
    FSelectAll->setTristate(false);
    const Qt::CheckState state = FSelectAll->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
    FSelectAll->setCheckState(state);
    for (int i = 0; i < FList->topLevelItemCount(); ++i) FList->topLevelItem(i)->setCheckState(ucName, state);
}

// Clicking the current column flips only that column's remembered direction. Clicking another
// column sorts by it in the direction it last had.
void TUploadTab::lvwUploadColumnClick(int column) {
    // Only the four known columns can become the sort key.
    if (column < ucName || column > ucSize) return;
    const auto key = static_cast<TUploadColumn>(column);
    if (key == FSortKey)
        FDescending[static_cast<std::size_t>(key)] = !FDescending[static_cast<std::size_t>(key)];
    else
        FSortKey = key;
    SortList();
}

namespace {

// An entry's stored value under one key, read once per sort.
struct TSortValue {
    QByteArray Text;    // Name and Destination: UTF-8, compared byte-wise (case matters)
    qint64 Number = 0;  // Last Modified and Size
};

// For text keys the number is 0, and for numeric keys the text is empty, so CompareValues decides
// on the one part that differs. ucSize, and any value outside the enum, falls through to Size.
TSortValue SortValue(const QTreeWidgetItem& entry, TUploadTab::TUploadColumn key) {
    const auto& item = static_cast<const TUploadItem&>(entry);  // the list holds nothing else
    switch (key) {
        case TUploadTab::ucName:
            return {item.NameKey, 0};
        case TUploadTab::ucDestination:
            return {item.FolderKey, 0};
        case TUploadTab::ucModified:
            return {{}, item.Modified};
        case TUploadTab::ucSize:
            break;
    }
    return {{}, item.Size};
}

// Three-way result, -1, 0 or 1: numbers first, then text, with the sign flipped for descending.
// Sizes 5 and 9 give -1 ascending and 1 descending.
int CompareValues(const TSortValue& x, const TSortValue& y, bool descending) {
    int result = x.Number < y.Number ? -1 : (y.Number < x.Number ? 1 : 0);
    if (result == 0) result = x.Text < y.Text ? -1 : (y.Text < x.Text ? 1 : 0);
    return descending ? -result : result;
}

}  // namespace

// Compares two entries by the current key and that key's direction, as CompareValues defines it.
int TUploadTab::lvwUploadCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const {
    return CompareValues(SortValue(a, FSortKey), SortValue(b, FSortKey),
                         FDescending[static_cast<std::size_t>(FSortKey)]);
}

// Every row is taken out, the pointers are sorted on the stored keys, and the rows are put back in
// one call. The transfer and a running scan do not re-enter, because both check FTransferring or
// append only.
void TUploadTab::SortList() {
    if (FTransferring) return;  // the transfer walks the list in its order
    // takeChildren detaches the rows from the list; addTopLevelItems at the end hands them back.
    const QList<QTreeWidgetItem*> taken = FList->invisibleRootItem()->takeChildren();
    std::vector<TUploadItem*> items;
    items.reserve(static_cast<std::size_t>(taken.size()));
    // The cast holds because AddUploadCandidate is the only place rows are made.
    for (QTreeWidgetItem* item : taken) items.push_back(static_cast<TUploadItem*>(item));
    const bool descending = FDescending[static_cast<std::size_t>(FSortKey)];
    // Straight on the kept keys: the list may hold tens of thousands of files.
    const auto by = [&](auto key) {
        std::stable_sort(items.begin(), items.end(), [&](const TUploadItem* a, const TUploadItem* b) {
            // Descending swaps the operands instead of reversing afterwards, so with stable_sort
            // equal keys keep their earlier order both ways: two files of equal size never swap.
            return descending ? key(b) < key(a) : key(a) < key(b);
        });
    };
    switch (FSortKey) {
        case ucName:
            by([](const TUploadItem* i) -> const QByteArray& { return i->NameKey; });
            break;
        case ucDestination:
            by([](const TUploadItem* i) -> const QByteArray& { return i->FolderKey; });
            break;
        case ucModified:
            by([](const TUploadItem* i) { return i->Modified; });
            break;
        case ucSize:
            by([](const TUploadItem* i) { return i->Size; });
            break;
    }
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(taken.size());
    for (TUploadItem* item : items) sorted.append(item);
    FList->addTopLevelItems(sorted);
}

// Actions --------------------------------------------------------------------------------------

bool TUploadTab::actUploadUpdate() const {
    // Upload is offered only when idle, connected, with a remote root that RecordRemoteRoot could
    // enter, a finished scan with at least one row, and a project.
    return !FTransferring && !FScanning && !FMain.BuildRunning() && FVisual->Connected() && !FRemoteRoot.isEmpty() &&
           FList->topLevelItemCount() > 0 && FListProjectId != -1;
}

void TUploadTab::UpdateActions() {
    const bool connected = FVisual->Connected();
    // Connect and Disconnect share one action, so its text and hints follow the panel's state.
    FActConnect->setEnabled(!FTransferring && !FMain.BuildRunning());
    FActConnect->setText(connected ? tr("&Disconnect") : tr("&Connect"));
    const QString hint = connected ? tr("Disconnect from FTP server") : tr("Connect to FTP server");
    FActConnect->setToolTip(hint);
    FActConnect->setStatusTip(hint);
    FActUpload->setEnabled(actUploadUpdate());
    FActSettings->setEnabled(!FTransferring);
}

// During a transfer the window never closes at once. If the user agrees, the transfer is cancelled
// and FCloseWhenDone has btnTransferClick close the window once it returns. A no leaves the
// transfer running.
bool TUploadTab::QueryClose() {
    if (FTransferring) {
        if (FDm.Prompts().AskYesNo && FDm.Prompts().AskYesNo(tr("Files are being uploaded. Cancel the transfer?"))) {
            FCloseWhenDone = true;
            FVisual->Cancel();
        }
        return false;
    }
    return FVisual->QueryClose();
}

// After the dialog is accepted, the cached server, login, password and folder are emptied, so
// btnConnectClick reads them again from the settings; the port returns to 21.
void TUploadTab::ShowSettings() {
    if (FTransferring) return;
    if (!ConfigDialog || !ConfigDialog()) return;
    // New settings take effect at the next Connect; an open connection stays.
    FClient->Host.clear();
    FClient->Port = 21;
    FClient->Username.clear();
    FClient->Password.clear();
    FConfiguredFolder.clear();
    FFolderFilled = false;
}

// Connecting -----------------------------------------------------------------------------------

void TUploadTab::btnConnectClick() {
    // The action toggles: it disconnects when connected. Otherwise each cached value is filled
    // from the settings only while it is still empty.
    if (FTransferring || FMain.BuildRunning() || FVisual->Busy()) return;
    if (FVisual->Connected()) {
        FVisual->Disconnect();
        FMain.UpdateActions();
        return;
    }
    // An empty Server setting leaves Host empty, which is reported below; an unparsable one stops
    // here.
    if (FClient->Host.empty()) {
        const QString server = ReadSetting(QStringLiteral("FTP"), QStringLiteral("Server"));
        if (!server.trimmed().isEmpty()) {
            const auto address = ParseServerAddress(server);
            if (!address) {
                ShowError(
                    tr("The server address \"%1\" is not valid. Use host, host:port or [address]:port.").arg(server));
                return;
            }
            FClient->Host = address->Host.toStdString();
            FClient->Port = address->Port;
        }
    }
    if (FClient->Username.empty())
        FClient->Username = ReadSetting(QStringLiteral("FTP"), QStringLiteral("Login")).toStdString();
    // A flag, not emptiness, marks the folder as read, because an empty folder (the login folder)
    // is a valid setting.
    if (!FFolderFilled) {
        FConfiguredFolder = ReadSetting(QStringLiteral("FTP"), QStringLiteral("Folder")).trimmed();
        FFolderFilled = true;
    }
    if (FClient->Password.empty()) FClient->Password = ReadFtpPassword().Password.toStdString();
    if (FClient->Host.empty()) {
        ShowError(tr("Please enter the FTP server settings."));
        return;
    }
    if (FClient->Username.empty()) {
        ShowError(tr("Please enter the FTP server settings for the project"));
        return;
    }
    const TFtpEncryption encryption = ReadFtpEncryption();
    // An encryption this client does not know stops before any connection is opened.
    if (encryption == TFtpEncryption::feUnknown) {
        ShowError(tr("The encryption \"%1\" of the FTP settings is not supported; nothing was sent.")
                      .arg(ReadSetting(QStringLiteral("FTP"), QStringLiteral("Encryption"))));
        return;
    }
    const QString host = QString::fromStdString(FClient->Host);
    const auto answer =
        PasswordPrompt ? PasswordPrompt(tr("Password for %1@%2").arg(QString::fromStdString(FClient->Username), host),
                                        QString::fromStdString(FClient->Password))
                       : std::nullopt;
    // Cancelling the password prompt connects to nothing; the stored password is replaced only by
    // an accepted answer.
    if (!answer) return;
    FClient->Password = answer->toStdString();
    const QString serverKey = ServerKey(host, FClient->Port);
    // Only Explicit TLS turns TLS on, and only then does a stored fingerprint get pinned.
    FClient->Tls.Enabled = encryption == TFtpEncryption::feExplicitTls;
    // Read at every connect: a certificate trusted or forgotten since counts.
    FClient->Tls.PinnedFingerprint = FClient->Tls.Enabled ? ReadTrustedFingerprint(serverKey).toStdString() : "";
    ConnectPanel(serverKey);
    FMain.UpdateActions();
}

// Loops until it connects, or until a failure that is not a certificate question, a changed
// certificate, or the user declines. Each accepted certificate is pinned and the connection is
// tried again.
void TUploadTab::ConnectPanel(const QString& serverKey) {
    bool acceptedOnce = false;
    for (;;) {
        FRemoteRoot.clear();
        // The panel lists the login folder; RecordRemoteRoot enters the configured folder after
        // connecting.
        FVisual->FtpRemoteDir.clear();  // the configured folder is entered and checked below
        std::vector<QString> errors;
        // Points at a local vector, so it is reset right after Connect and before the vector
        // leaves scope.
        FHeldErrors = &errors;
        const bool connected = FVisual->Connect();
        FHeldErrors = nullptr;
        if (connected) {
            if (acceptedOnce)
                FVisual->LogHandler(&FMain, logInfo,
                                    tr("The certificate was accepted for this connection only.").toStdU16String());
            LogEncryption();
            RecordRemoteRoot();
            return;
        }
        // The client keeps the certificate it refused: never trusted, never pinned.
        const TFtpTlsInfo& tls = FClient->TlsInfo();
        const TFtpCertificate certificate = tls.Certificate;
        // No TLS, a TLS session that did come up (Active), or no certificate offered: an ordinary
        // failure, so the held errors are shown.
        if (!FClient->Tls.Enabled || tls.Active || certificate.Sha256.empty()) {
            for (const QString& error : errors) ShowError(error);
            return;
        }
        const QString offered = QString::fromStdString(certificate.Sha256);
        if (!FClient->Tls.PinnedFingerprint.empty()) {
            // Never re-pinned here: a changed certificate is what an attack looks like.
            ShowError(tr("The server %1 did not show the certificate you trust for it. It may be an attack, or the "
                         "server got a new certificate. Nothing was sent, not even the user name.\n\n"
                         "Trusted: SHA-256 %2\nOffered: SHA-256 %3\n%4\n\n"
                         "Only when the server's administrator confirms the new fingerprint: forget the trusted "
                         "certificate in the settings (Ctrl+T) and connect again.")
                          .arg(serverKey, QString::fromStdString(FClient->Tls.PinnedFingerprint), offered,
                               QString::fromStdString(certificate.Describe())));
            return;
        }
        TCertificateQuestion question(certificate, serverKey, QString::fromStdString(tls.VerifyError), window());
        // Closing the question without an answer, or Cancel, ends without a connection.
        const bool go = FDm.RunModal(question);
        if (!go || question.Answer() == TCertificateQuestion::caCancel) return;
        // A failed write still lets the retry use the certificate for this connection.
        if (question.Answer() == TCertificateQuestion::caAlwaysTrust) {
            if (!WriteTrustedFingerprint(serverKey, offered))
                ShowError(tr("The certificate could not be stored in %1; it is trusted for this connection only.")
                              .arg(SettingsFile()));
        } else {
            acceptedOnce = true;
        }
        // The retry takes exactly the certificate the user saw, nothing else.
        FClient->Tls.PinnedFingerprint = certificate.Sha256;
    }
}

// Only plain connections are checked. A FEAT line such as "auth  tls" becomes "AUTH TLS" after
// simplified and toUpper, and gives one warning.
void TUploadTab::LogEncryption() {
    const auto log = [this](TLogLevel level, const QString& text) {
        FVisual->LogHandler(&FMain, level, text.toStdU16String());
    };
    if (FClient->Tls.Enabled) return;  // the connection named protocol, cipher and certificate
    for (const std::string& feature : FClient->Features()) {
        const QString f = QString::fromStdString(feature).simplified().toUpper();
        if (f.startsWith(QLatin1String("AUTH ")) && f.contains(QLatin1String("TLS"))) {
            log(logWarn, tr("The server offers encryption (AUTH TLS), but the password and the files went in the "
                            "clear: choose Explicit TLS in the settings (Ctrl+T)."));
            return;
        }
    }
}

// The panel is marked busy while the client is driven directly. PWD resolves a relative configured
// folder, and the result must be absolute for RemoteJoin to build full paths. On any failure
// FRemoteRoot stays empty, which keeps Upload off.
void TUploadTab::RecordRemoteRoot() {
    QString error;
    FVisual->SetBusy(true);
    try {
        if (!FConfiguredFolder.isEmpty()) FClient->ChangeDir(FConfiguredFolder.toStdString());
        FRemoteRoot = QString::fromStdString(FClient->RetrieveCurrentDir());
        if (!FRemoteRoot.startsWith(u'/')) {
            error = tr("The server did not name its folder as an absolute path (\"%1\").").arg(FRemoteRoot);
            FRemoteRoot.clear();
        }
    } catch (const std::exception& e) {
        error = FtpErrorText(e);
    }
    FVisual->SetBusy(false);
    if (FRemoteRoot.isEmpty()) {
        ShowError(tr("The remote folder \"%1\" cannot be entered:\n%2\nTransfer stays off until the folder in the "
                     "settings can be entered.")
                      .arg(FConfiguredFolder.isEmpty() ? tr("(login folder)") : FConfiguredFolder, error));
        return;
    }
    // The panel listed the login folder at connect: show the configured one
    // instead, and list the login folder only once.
    if (!FConfiguredFolder.isEmpty()) FVisual->ChangeDir(FRemoteRoot);
}

// Transfer -------------------------------------------------------------------------------------

bool TUploadTab::EnsureRemoteFolder(const QString& folder, std::set<QString>& made, QString& error) {
    // Makes each level relative to the current folder, which SendTicked has set to the remote
    // root: "images/thumbs/" makes "images", then "images/thumbs". `made` remembers levels across
    // files, so each is tried once per transfer. A refused MKD counts as success if the folder can
    // be entered. On a real failure it tries to get back to the root and reports.
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString relative;
    for (const QString& part : parts) {
        relative += relative.isEmpty() ? part : u'/' + part;
        if (made.count(relative)) continue;
        try {
            FClient->MakeDir(relative.toStdString());
        } catch (const std::exception& e) {
            // Refused: fine when it is there already (and may be entered).
            const QString refusal = FtpErrorText(e);
            try {
                FClient->ChangeDir(RemoteJoin(FRemoteRoot, relative).toStdString());
                FClient->ChangeDir(FRemoteRoot.toStdString());
            } catch (const std::exception&) {
                error = tr("The remote folder \"%1\" could not be made: %2").arg(relative, refusal);
                try {
                    FClient->ChangeDir(FRemoteRoot.toStdString());
                } catch (const std::exception&) {
                }
                return false;
            }
        }
        made.insert(relative);
    }
    return true;
}

// Walks the rows in their shown order and stops at the first failure. `sent` and `ticked` count
// only the rows reached so far. Unticked rows still move the files bar.
bool TUploadTab::SendTicked(int& sent, int& ticked, QString& error) {
    const int count = FList->topLevelItemCount();
    // At least 1, so an empty list still gives the bar a positive range.
    FFilesBar = {0, std::max(count, 1)};
    ShowProgress(true);
    try {
        // Remote names below are relative, so the walk starts in the root.
        FClient->ChangeDir(FRemoteRoot.toStdString());
    } catch (const std::exception& e) {
        error = tr("The remote folder \"%1\" cannot be entered: %2").arg(FRemoteRoot, FtpErrorText(e));
        return false;
    }
    // UTF-8 names are used only when the server lists the UTF8 feature.
    FUploadConn.SetUseUTF8(FClient->SupportsFeature("UTF8"));
    std::set<QString> made;
    for (int i = 0; i < count; ++i) {
        FFileBar.Position = 0;
        const QTreeWidgetItem* item = FList->topLevelItem(i);
        if (item->checkState(ucName) == Qt::Checked) {
            ++ticked;
            const QString path = item->data(ucName, kStored).toString();
            const QString folder = item->data(ucDestination, kStored).toString();
            // Folder "images/thumbs/" and path ".../a.png" give "images/thumbs/a.png", relative to
            // the root.
            const QString remote = folder + QFileInfo(path).fileName();
            FVisual->LogHandler(&FMain, logInfo, path.toStdU16String());
            FLastError.clear();
            if (!EnsureRemoteFolder(folder, made, error)) {
                error = tr("%1 could not be uploaded. %2").arg(path, error);
                return false;
            }
            const bool ok = FUploadConn.Put(path.toStdU16String(), remote.toStdU16String());
            // Checked before the result, so a Put ended by cancelling reports the cancel, not a
            // failed file.
            if (FVisual->CancelRequested()) {
                error = tr("The transfer was cancelled at %1.").arg(path);
                return false;
            }
            if (!ok) {
                error = tr("%1 could not be uploaded to %2: %3")
                            .arg(path, RemoteJoin(FRemoteRoot, remote),
                                 FLastError.isEmpty() ? tr("no reply from the server") : FLastError);
                return false;
            }
            ++sent;
        }
        FFilesBar.Position = i;
        ShowProgress(false);
        if (FVisual->CancelRequested()) {
            error = tr("The transfer was cancelled.");
            return false;
        }
    }
    return true;
}

// FTransferring blocks refresh, sorting, settings and Connect until the end. The client's idle
// hook is wrapped for the transfer and restored on both paths, since the wrapper captures this.
void TUploadTab::btnTransferClick() {
    if (!actUploadUpdate() || FVisual->Busy()) return;
    FMain.MainTabs()->setCurrentWidget(this);
    FTransferring = true;
    FMain.UpdateActions();
    FVisual->SetBusy(true);
    // Cancel also ends a file the socket has taken whole and whose answer
    // the client is waiting for (no more chunks would notice it).
    const std::function<void()> idle = FClient->OnIdle;
    FClient->OnIdle = [this, idle] {
        if (idle) idle();
        if (FVisual->CancelRequested()) FClient->Abort();
    };
    int sent = 0;
    int ticked = 0;
    QString error;
    const bool ok = SendTicked(sent, ticked, error);
    // The previous hook is restored before any message box, so a later transfer wraps the original
    // hook, not this one.
    FClient->OnIdle = idle;
    FVisual->SetBusy(false);
    FTransferring = false;
    if (!ok) {
        ShowError(tr("%1\n\n%2 of %3 files were uploaded. Nothing was marked as uploaded, so every file is offered "
                     "again.")
                      .arg(error)
                      .arg(sent)
                      .arg(ticked));
        FMain.UpdateActions();
        // A close requested during the transfer happens only now, after the transfer has unwound.
        if (FCloseWhenDone) QTimer::singleShot(0, &FMain, &QWidget::close);
        return;
    }
    FFilesBar.Position = FFilesBar.Maximum;
    ShowProgress(true);
    FVisual->Disconnect();
    try {
        // The scan's start time, not now: a file changed during the scan or the upload is newer
        // and is offered next time.
        FDm.MarkUploaded(FListProjectId, FScanStart);
    } catch (const std::exception& e) {
        ShowError(tr("The files were uploaded, but the upload time could not be written:\n%1\nThey will be offered "
                     "again.")
                      .arg(QString::fromLocal8Bit(e.what())));
    }
    if (FDm.PostPendingEdits()) FDm.ReopenCurrentProject();
    FFileBar.Position = FFilesBar.Position = 0;
    ShowProgress(true);
    FMain.UpdateActions();
    if (FCloseWhenDone) QTimer::singleShot(0, &FMain, &QWidget::close);
}

// A maximum above INT_MAX is divided by 1024: 3221225472 gives 3145728 steps. The position is
// clamped to 0..maximum, and the maximum is kept at least 1.
void TUploadTab::KWVisualFTP1FileProgress(int64_t position, int64_t maximum) {
    // The bar's int range: large files are shown in KB steps.
    const int shift = maximum > std::numeric_limits<int>::max() ? 10 : 0;
    FFileBar = {static_cast<int>(std::clamp<int64_t>(position >> shift, 0, maximum >> shift)),
                static_cast<int>(std::max<int64_t>(maximum >> shift, 1))};
    ShowProgress(false);
}

// `now` forces a repaint. Otherwise bars repaint at most once per kProgressIntervalMs, and a timer
// not yet started lets the first call through.
void TUploadTab::ShowProgress(bool now) {
    // A progress bar repaints the moment its value changes: with small files
    // that is several window repaints per file, more than sending them costs.
    if (!now && FProgressShown.isValid() && FProgressShown.elapsed() < kProgressIntervalMs) return;
    FProgressShown.start();
    for (const auto& [bar, shown] : {std::pair{FProgressFile, FFileBar}, std::pair{FProgressFiles, FFilesBar}}) {
        bar->setRange(0, shown.Maximum);
        bar->setValue(std::clamp(shown.Position, 0, shown.Maximum));
    }
}

}  // namespace kl
