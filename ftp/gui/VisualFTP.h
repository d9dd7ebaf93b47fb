// TKWVisualFTP: a small remote file manager as one panel: the folder combo,
// the remote file list, a log window, a pop-up menu of actions (open,
// download, delete, rename, new folder, view, order, transfer type, refresh,
// back) and upload of files dropped from the desktop.
//
// One operation at a time: every operation holds the busy state for its
// whole run (it is a count, so nested steps and the host's own transfers
// through SetBusy add up). While busy, the event loop keeps running, but
// keys, drops, menu actions and selection changes send nothing to the
// server; the Cancel button is the one control that works. No failure
// leaves a slot: it is caught where the user's action entered and shown
// through ShowError. The panel must not be destroyed while busy: a host
// closes it through QueryClose, which waits for the operation to unwind.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "ftp/FtpConnection.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTransferProgress.h"
#include "ftp/batch/FtpFileDeleter.h"
#include "ftp/batch/FtpFileDownloader.h"
#include "ftp/batch/FtpFileUploader.h"
#include "ftp/gui/FtpOptions.h"

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QSplitter;

namespace kl {

class TCenterPanel;
class TDirectoryPanel;
class TFtpListView;
class TFtpClient;
class TLogPanel;
class IFtpFileCollector;

enum TFtpPrivilege : unsigned {
    cpAllowDelete = 1,
    cpAllowDownload = 2,
    cpAllowNewFolder = 4,
    cpAllowUpload = 8,
    cpAllowRename = 16,
    cpSwitchTransferType = 32
};
// A set of TFtpPrivilege.
struct TFtpPrivileges {
    unsigned Bits = 0;
    [[nodiscard]] bool Has(TFtpPrivilege p) const { return (Bits & p) != 0; }
    [[nodiscard]] static TFtpPrivileges All() { return {63}; }
};

// (Sender, remote file name, local file name: empty means do not download)
using TGetLocalFileEvent =
    std::function<void(const void* sender, const QString& remoteFileName, QString& localFileName)>;
using TNotifyEvent = std::function<void()>;

// The actions of the pop-up menu, in the order of ActionImages.
enum TPanelAction { paOpen, paDownload, paDelete, paRename, paNewFolder, paRefresh, paBack, paCount };

class TKWVisualFTP : public QWidget {
    Q_OBJECT
public:
    explicit TKWVisualFTP(QWidget* owner = nullptr);
    ~TKWVisualFTP() override;

    // The client is not owned and must outlive the panel (or be detached
    // with nullptr first); the panel hooks its work notifications and idle
    // callback.
    void SetFtp(TFtpClient* client);
    [[nodiscard]] TFtpClient* Ftp() const { return FFtp; }
    TFtpPrivileges FtpClientPrivileges;
    [[nodiscard]] QStringList FtpHistory() const;
    void SetFtpHistory(const QStringList& folders);
    [[nodiscard]] TLogger& FtpLogger() { return FLogger; }
    TOptionsBehaviour FtpOptionsBehaviour;
    TOptionsView FtpOptionsView;
    QString FtpRemoteDir;  // changed to after connecting
    [[nodiscard]] static QString FtpVersion() { return QStringLiteral("2.3"); }

    TNotifyEvent OnChange, OnAfterChangeDir, OnConnect, OnDisconnect, OnDownloadComplete, OnUploadComplete;
    TFtpProgressEvent OnFileProgress, OnFilesProgress;
    TGetLocalFileEvent OnGetLocalFile;
    // Every log line, for a host that keeps its own copy.
    std::function<void(TLogLevel level, const QString& line)> OnLogLine;
    // A close that waited for a running operation may go ahead now.
    TNotifyEvent OnCloseReady;

    // The loading steps, once the host has set the properties: throws
    // EKestError without a client or with fewer than 7 ActionImages.
    void Loaded();

    // Each returns or ends quietly while busy; failures are logged and shown.
    virtual bool Connect();
    [[nodiscard]] virtual bool Connected();
    virtual void Disconnect();
    void Refresh();
    void ChangeDir(const QString& dir);
    void GoBack();
    void OpenSelected();
    void DownloadSelected();
    void DeleteSelected();
    void RenameSelected();
    bool CreateFolder(const QString& name);
    void UploadDropped(const QStringList& paths);

    // The host's own transfers hold the busy state too (calls must pair).
    void SetBusy(bool busy);
    [[nodiscard]] bool Busy() const { return FBusy > 0; }
    // Ends the running operation as failed: the running transfer is aborted
    // at its next chunk and the batch stops before its next file.
    void Cancel();
    [[nodiscard]] bool CancelRequested() const { return FCancelRequested; }
    // True when the panel may close now; while busy, asks whether to cancel
    // and, if so, fires OnCloseReady once the operation has unwound.
    bool QueryClose();

    void ShowError(const QString& text);
    [[nodiscard]] bool GetConfirmation(const char* format, std::initializer_list<QString> args, bool defaultNo = false);
    void LogTransferType();
    void ShowStatus(const TTransferStatus& status);
    void ResetView();
    // The logger's handler: one line per message, whatever the level.
    void LogHandler(const void* sender, TLogLevel level, const std::u16string& message);

    // The folder the list shows (recorded at the last listing).
    [[nodiscard]] QString ListedDir() const;
    [[nodiscard]] TFtpListView* List() const;
    [[nodiscard]] QComboBox* DirCombo() const;
    [[nodiscard]] TLogPanel* LogPanel() const { return FLogPanel; }
    [[nodiscard]] QPushButton* CancelButton() const;
    [[nodiscard]] QMenu* PopupMenu() const { return FPopup; }
    [[nodiscard]] QAction* Action(TPanelAction a) const { return FActions[a]; }
    [[nodiscard]] QAction* TransferTypeItem() const { return FTransferTypeItem; }
    void UpdateActions();
    [[nodiscard]] TFtpFileUploader& Uploader() { return *FUploader; }
    [[nodiscard]] TFtpFileDeleter& Deleter() { return *FDeleter; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Holds the busy state for one operation's whole run.
    class TBusyHold {
    public:
        explicit TBusyHold(TKWVisualFTP& owner) : FOwner(owner) { FOwner.EnterBusy(); }
        ~TBusyHold() { FOwner.LeaveBusy(); }
        TBusyHold(const TBusyHold&) = delete;
        TBusyHold& operator=(const TBusyHold&) = delete;

    private:
        TKWVisualFTP& FOwner;
    };
    void EnterBusy();
    void LeaveBusy();
    // Runs `action`, catching whatever it throws (shown through ShowError).
    void Guarded(const std::function<void()>& action);
    bool StartsNow() const;
    void DoRefresh();
    bool DoChangeDir(const std::u16string& dir);
    void DownloadFile(int row);
    // Collects the selection; false (the server back in the listed folder,
    // the list fresh) when the walk failed.
    bool CollectSelection(IFtpFileCollector& collector, bool followLinks);
    void ReturnToListedDir();
    // The listing after a batch, also after a cancelled one.
    void Relist();
    void RenameEdited(const std::string& oldRaw, const QString& text);
    void AskNewFolder();
    bool ListKey(QKeyEvent* event);
    void HookClient();
    void WorkBegin(int64_t expected, bool write);
    void Work(int64_t count);
    void WorkEnd();
    // The event loop from inside a transfer, at most every kPumpIntervalMs.
    void PumpEvents();
    static constexpr int kPumpIntervalMs = 20;
    void BuildMenu();
    [[nodiscard]] QString DefaultLocalFile(const QString& remoteName);

    TFtpClient* FFtp = nullptr;
    TLogger FLogger{this};
    std::shared_ptr<TFtpConnection> FConn = std::make_shared<TFtpConnection>();
    std::shared_ptr<TProgressIndicator> FFileProgress = std::make_shared<TProgressIndicator>();
    std::shared_ptr<TProgressIndicator> FFilesProgress = std::make_shared<TProgressIndicator>();
    std::shared_ptr<TFtpFileUploader> FUploader = std::make_shared<TFtpFileUploader>();
    std::shared_ptr<TFtpFileDownloader> FDownloader = std::make_shared<TFtpFileDownloader>();
    std::shared_ptr<TFtpFileDeleter> FDeleter = std::make_shared<TFtpFileDeleter>();

    TDirectoryPanel* FDirPanel;
    TCenterPanel* FCenter;
    QSplitter* FSplitter;
    TLogPanel* FLogPanel;
    QMenu* FPopup = nullptr;
    QAction* FActions[paCount] = {};
    QMenu* FViewMenu = nullptr;
    QAction* FTransferTypeItem = nullptr;
    QAction* FAscii = nullptr;
    QAction* FBinary = nullptr;

    int FBusy = 0;
    int FHostHolds = 0;
    bool FCancelRequested = false;
    bool FCloseWhenIdle = false;
    bool FDestroying = false;
    std::u16string FListedDir;
    QElapsedTimer FPumped;
};

}  // namespace kl
