// TUploadTab: the main window's "Upload" tab. After a build it lists the
// output files changed since the project's last upload (scanned on a worker
// thread), connects to the FTP server with the user's settings (F5), sends
// the ticked files into the configured remote folder (F6) and stamps the
// project with the time the list was taken. A transfer that does not send
// every ticked file stamps nothing, so the files are offered again.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "common/DateTime.h"
#include "editor/UploadScan.h"
#include "ftp/FtpConnection.h"

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace kl {

class TFtpClient;
class TKWVisualFTP;
class TMainForm;
class Tdm1;

class TUploadTab : public QWidget {
    Q_OBJECT
public:
    // The window's actions Connect, Transfer and Settings are taken over.
    TUploadTab(Tdm1& dm, TMainForm& mainForm);
    ~TUploadTab() override;

    // Columns of lvwUpload and the keys they sort by.
    enum TUploadColumn { ucName, ucDestination, ucModified, ucSize };

    // The password question at every connect: (label, current password);
    // nothing when cancelled. Defaults to a masked input box.
    std::function<std::optional<QString>(const QString& label, const QString& current)> PasswordPrompt;
    // The settings window; true when new settings were saved.
    std::function<bool()> ConfigDialog;

    // Starts listing the current project's changed files (a running scan is
    // dropped). Transfer stays off until the list is complete.
    void RefreshUploadList();
    // Adds one scanned file (GUI thread).
    void AddUploadCandidate(const TUploadCandidate& file);
    void btnConnectClick();
    void btnTransferClick();
    void ShowSettings();
    // Whether Transfer may run now.
    [[nodiscard]] bool actUploadUpdate() const;
    void CbxSelectAllClick();
    void lvwUploadColumnClick(int column);
    // -1, 0 or 1 on the entries' stored values under the current key.
    [[nodiscard]] int lvwUploadCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;
    void KWVisualFTP1FileProgress(int64_t position, int64_t maximum);

    // Enables the tab's actions for the window's state (called by the window).
    void UpdateActions();
    // True when the window may close now; during a transfer asks whether to
    // cancel it (the window closes once it has stopped).
    bool QueryClose();

    [[nodiscard]] bool Transferring() const { return FTransferring; }
    [[nodiscard]] bool Scanning() const { return FScanning; }
    [[nodiscard]] int ListProjectId() const { return FListProjectId; }
    [[nodiscard]] TDateTime ScanStart() const { return FScanStart; }
    // The remote folder recorded at connect (empty: none usable).
    [[nodiscard]] const QString& RemoteRoot() const { return FRemoteRoot; }
    [[nodiscard]] TFtpClient& Client() const { return *FClient; }
    [[nodiscard]] QTreeWidget* lvwUpload() const { return FList; }
    [[nodiscard]] QCheckBox* CbxSelectAll() const { return FSelectAll; }
    [[nodiscard]] QProgressBar* ProgressFile() const { return FProgressFile; }
    [[nodiscard]] QProgressBar* ProgressFiles() const { return FProgressFiles; }
    [[nodiscard]] QLabel* ListLine() const { return FListLine; }
    [[nodiscard]] TKWVisualFTP* KWVisualFTP1() const { return FVisual; }

private:
    void ScanBatch(int generation, const std::vector<TUploadCandidate>& files);
    void ScanFinished(int generation);
    void ScheduleDrain();
    // Adds the next few handed-over files; completes the list after the last.
    void DrainPending();
    void ShowListLine();
    void SortList();
    // Connects the panel; a certificate nothing vouches for is put to the
    // user, who may trust it once or for good (`serverKey`: "host:port").
    void ConnectPanel(const QString& serverKey);
    // Connect's second half: records the configured folder as an absolute path.
    void RecordRemoteRoot();
    // Tells what the connection's encryption came to, or that the server
    // offers encryption that the settings leave off.
    void LogEncryption();
    // Makes the remote folders of `folder` ("a/b/") below the root, each once
    // per transfer. False with `error` set when one cannot be made or entered.
    bool EnsureRemoteFolder(const QString& folder, std::set<QString>& made, QString& error);
    // Sends the ticked entries; false with `error` set at the first failure.
    bool SendTicked(int& sent, int& ticked, QString& error);
    void ShowError(const QString& text) const;
    // Puts FFileBar and FFilesBar on the bars: at once, or when the last
    // showing is kProgressIntervalMs ago.
    void ShowProgress(bool now);

    Tdm1& FDm;
    TMainForm& FMain;
    QAction *FActConnect, *FActUpload, *FActSettings;
    std::unique_ptr<TFtpClient> FClient;
    TFtpConnection FUploadConn;
    QLabel* FListLine;
    QTreeWidget* FList;
    QCheckBox* FSelectAll;
    QSplitter* FSplitter;
    TKWVisualFTP* FVisual;
    QProgressBar *FProgressFile, *FProgressFiles;
    TUploadScan FScan;

    // The list's project, taken when the scan started.
    int FListProjectId = -1;
    QString FListProjectName;
    TDateTime FSince = 0;
    TDateTime FScanStart = 0;
    int FGeneration = 0;
    bool FScanning = false;
    std::deque<TUploadCandidate> FPending;  // handed over, not yet in the list
    bool FScanEnded = false;
    bool FDrainScheduled = false;
    QElapsedTimer FListShown;  // since the list was last repainted during a scan

    TUploadColumn FSortKey = ucName;
    std::array<bool, 4> FDescending = {};
    // The order the running scan sorts its files in.
    TUploadColumn FScanSortKey = ucName;
    bool FScanDescending = false;

    QString FConfiguredFolder;  // "Folder" as filled at connect
    bool FFolderFilled = false;
    QString FRemoteRoot;
    bool FTransferring = false;
    bool FCloseWhenDone = false;
    QString FLastError;  // the panel's last error line during a transfer
    struct TBarValue {
        int Position = 0;
        int Maximum = 100;
    };
    TBarValue FFileBar, FFilesBar;  // what the bars are to show
    QElapsedTimer FProgressShown;
    static constexpr int kProgressIntervalMs = 40;
    // While set, the panel's error messages are held here (Connect decides
    // whether they are shown or a certificate question is asked instead).
    std::vector<QString>* FHeldErrors = nullptr;
};

}  // namespace kl
