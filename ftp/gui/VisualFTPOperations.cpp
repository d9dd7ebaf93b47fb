// TKWVisualFTP: the operations (connect, list, change folder, open,
// download, delete, rename, new folder, upload of a drop). Each public one
// starts only when nothing else runs and holds the busy state throughout.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <filesystem>
#include <random>

#include "common/DurableFile.h"
#include "ftp/NativeNames.h"
#include "ftp/batch/FtpFileCollector.h"
#include "ftp/client/FtpClient.h"
#include "ftp/gui/FileTypes.h"
#include "ftp/gui/FtpGuiParts.h"
#include "ftp/gui/FtpListView.h"
#include "ftp/gui/GuiText.h"
#include "ftp/gui/VisualFTP.h"

namespace kl {
namespace fs = std::filesystem;
namespace {

// Formats with the current locale's digit grouping, so 1234567 may show as "1,234,567"; used for
// byte and KB totals in log lines and confirmations.
QString Number(int64_t n) { return QLocale().toString(qlonglong(n)); }

// A CR, LF or NUL in a name would end or split an FTP command line, so callers refuse such names
// before sending anything.
bool HasLineBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0)); }

// Files and folders a drop would send, counted as the uploader walks:
// regular files, no links to folders, no hidden subfolders.
void CountLocal(const fs::path& p, int64_t& files, int64_t& dirs) {
    // Errors go into ec rather than throwing: a path that cannot be read is neither file nor
    // folder and counts as nothing.
    std::error_code ec;
    const auto st = fs::status(p, ec);
    if (fs::is_regular_file(st)) {
        ++files;
        return;
    }
    // Anything else, such as a socket, a device or a missing path, adds to neither count.
    if (!fs::is_directory(st)) return;
    // The dropped folder itself counts as one directory, as does each subfolder found below it.
    ++dirs;
    for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code entryError;  // one unreadable entry must not end the count
        const auto s = it->symlink_status(entryError);
        // symlink_status does not follow links, so a link to a folder never counts as a directory
        // and is never entered.
        if (fs::is_directory(s)) {
            // A hidden subfolder is neither counted nor descended into; a hidden file is still
            // counted.
            if (it->path().filename().string().starts_with('.'))
                it.disable_recursion_pending();
            else
                ++dirs;
        } else if (fs::is_regular_file(it->status(entryError)))
            ++files;
    }
}

}  // namespace

// Reads the connection object's state and sends nothing to the server.
bool TKWVisualFTP::Connected() { return FConn->Connected(); }

bool TKWVisualFTP::Connect() {
    if (!StartsNow()) return false;
    // StartsNow has already passed, so Disconnect here is not blocked by its own busy check; a
    // reconnect always drops the old session first.
    if (Connected()) Disconnect();
    if (!FFtp) {
        ShowError(objectName() + u'.' + QTr("IdFTP must be assigned"));
        return false;
    }
    // Preconditions end here with an error line, never an exception in a slot.
    if (FFtp->Host.empty()) {
        ShowError(QTr("IdFTP.Host must be specified"));
        return false;
    }
    if (FFtp->Username.empty()) {
        ShowError(QTr("IdFTP.Username must be specified"));
        return false;
    }
    // Host and user are copied before the busy hold so that the password dialog below can name
    // them.
    const QString host = QString::fromStdString(FFtp->Host);
    const QString user = QString::fromStdString(FFtp->Username);
    if (FFtp->Password.empty()) {
        if (!FtpOptionsBehaviour.ShowPasswordDialog) {
            ShowError(QTr("IdFTP.Password must be specified"));
            return false;
        }
        const auto& ask = FtpOptionsBehaviour.Dialogs.InputPassword;
        const auto password = ask ? ask(this, QTr("Login to %s").replace(QStringLiteral("%s"), host),
                                        QTr("Password for %s").replace(QStringLiteral("%s"), user))
                                  : std::nullopt;
        if (!password) return false;
        // The answer is stored on the client, so a later Connect with the same client does not ask
        // again.
        FFtp->Password = password->toStdString();
    }
    // The busy hold starts only after every dialog, so a precondition failure or a cancelled
    // password prompt never enters the busy state.
    TBusyHold hold(*this);
    bool ok = false;
    Guarded([&] {
        FLogger.Info(FromQ(QFmt("Connecting to %0:s as %1:s", {host, user})));
        // The connection moves to FtpRemoteDir as part of connecting; DoRefresh then lists
        // wherever the server ended up.
        if (!FConn->Connect(FromQ(FtpRemoteDir))) {
            ShowError(QFmt("Could not connect to %0:s", {host}));
            return;
        }
        FLogger.Info(FromQ(QFmt("User %0:s connected to %1:s", {user, host})));
        LogTransferType();
        if (FtpOptionsBehaviour.AutoVerifyFile)
            FLogger.Info(FromQ(FConn->SupportsVerification()
                                   ? QTr("Server supports transfer integrity verification.")
                                   : QTr("Server does not support transfer integrity verification!")));
        DoRefresh();
        ok = true;
    });
    // The hold is still alive here, so OnConnect runs while the panel counts as busy; it fires
    // only after a connect and listing that did not throw.
    if (ok && OnConnect) OnConnect();
    return ok;
}

void TKWVisualFTP::Disconnect() {
    // FBusy rather than StartsNow, so the host's own SetBusy transfers also block a disconnect.
    if (FBusy > 0) {  // the running call owns the connection; Cancel ends it
        FLogger.Warn(FromQ(QTr("Busy: cancel the running operation first")));
        return;
    }
    const QString host = FFtp ? QString::fromStdString(FFtp->Host) : QString();
    const QString user = FFtp ? QString::fromStdString(FFtp->Username) : QString();
    FLogger.Info(FromQ(QFmt("Disconnecting from %0:s", {host})));
    FConn->Disconnect();
    // While the panel is being destroyed only the connection is closed; the view reset, the last
    // log line and OnDisconnect are skipped.
    if (FDestroying) return;
    ResetView();
    FLogger.Info(FromQ(QFmt("User %0:s disconnected from %1:s", {user, host})));
    if (OnDisconnect) OnDisconnect();
}

void TKWVisualFTP::Refresh() {
    if (!StartsNow() || !Connected()) return;
    TBusyHold hold(*this);
    Guarded([&] { DoRefresh(); });
}

// Callers hold the busy state. The counters are zeroed before listing because AddEntry adds to
// them entry by entry.
void TKWVisualFTP::DoRefresh() {
    TFtpListView* list = List();
    TFtpListModel& model = list->Model();
    list->ClearEntries();
    model.FileCount = model.DirCount = 0;
    model.TotalBytes = 0;
    const std::u16string dir = FConn->CurrentDir();  // once per listing, never per click
    // An empty working folder clears FListedDir, which makes ReturnToListedDir do nothing and
    // leaves the list empty.
    if (dir.empty()) {
        FListedDir.clear();
        ShowError(QTr("Could not read the working folder from the server"));
        UpdateActions();
        return;
    }
    FListedDir = dir;
    FDirPanel->SetDir(ToQ(dir));
    FLogger.Info(FromQ(QFmt("Transferring data for %0:s", {ToQ(dir)})));
    // Every folder except the root gets a ".." row, so "/" never offers a way upward.
    if (dir != u"/") model.AddParentEntry();
    FFileProgress->SetMaximum(0);  // a listing shows no percent lines
    bool listed = false;
    try {
        FFtp->List();
        listed = true;
    } catch (const std::exception& e) {
        // The list stays empty: entries of another folder under this name
        // would let a delete hit a same-named file here.
        FLogger.Info(FromQ(QString::fromUtf8(e.what())));
    }
    // After a failed List, only the ".." row is left and the error text goes to the log rather
    // than a dialog.
    if (listed) {
        model.BeginBulk();
        for (const TFtpListEntry& e : FFtp->ListResult())
            if (!list->AddEntry(e))
                FLogger.Warn(FromQ(QFmt("Skipping the entry \"%s\": its name cannot be used in a command",
                                        {QString::fromUtf8(e.FileName).replace(u'\r', u' ').replace(u'\n', u' ')})));
    }
    // The totals are read back from the model, so entries that AddEntry refused do not count.
    FLogger.Info(
        FromQ(QFmt("Transfer completed (%0:s bytes in %1:s files and %2:s directories)",
                   {Number(model.TotalBytes), QString::number(model.FileCount), QString::number(model.DirCount)})));
    model.SortNow();
    list->UpdateColumns(true, FtpOptionsView);
    list->UpdateSelectionFlags();
    UpdateActions();
    // OnChange fires after every listing, including one whose List call failed.
    if (OnChange) OnChange();
}

bool TKWVisualFTP::DoChangeDir(const std::u16string& dir) {
    if (!FConn->ChangeDir(dir)) {
        ShowError(QFmt("Could not change to directory %0:s", {ToQ(dir)}));
        return false;
    }
    // OnAfterChangeDir fires only when the server accepted the change and DoRefresh returned
    // without throwing.
    DoRefresh();
    if (OnAfterChangeDir) OnAfterChangeDir();
    return true;
}

void TKWVisualFTP::ChangeDir(const QString& dir) {
    if (!StartsNow() || !Connected()) return;
    if (HasLineBreak(dir)) {
        ShowError(QFmt("Could not change to directory %0:s", {dir}));
        return;
    }
    TBusyHold hold(*this);
    Guarded([&] { DoChangeDir(FromQ(dir)); });
}

// This goes through ChangeDir, so it is ignored while busy or disconnected, exactly as a typed
// folder would be.
void TKWVisualFTP::GoBack() { ChangeDir(QStringLiteral("..")); }

void TKWVisualFTP::OpenSelected() {
    if (!StartsNow() || !Connected()) return;
    // The selection is read before the busy hold; with several rows selected, only the first one
    // is opened.
    const auto rows = List()->SelectedRows();
    if (rows.empty()) return;
    const int row = rows.front();
    TBusyHold hold(*this);
    Guarded([&] {
        const TExtraFileData& d = List()->Model().Record(row);
        // A folder is entered whatever the privileges are; a file without cpAllowDownload does
        // nothing at all.
        if (d.IsDirectory)
            DoChangeDir(d.Name);
        else if (FtpClientPrivileges.Has(cpAllowDownload))
            DownloadFile(row);
    });
}

QString TKWVisualFTP::DefaultLocalFile(const QString& remoteName) {
    // the last component only: a remote name never picks the local folder
    const QString preset = remoteName.mid(remoteName.lastIndexOf(u'/') + 1);
    const QString ext = FileExtension(preset);
    QString filters;
    // The type filter is added only when the extension has more than one character; "All Files
    // (*)" is always the last filter.
    if (ext.size() > 1)
        filters =
            List()->Model().Types().FileTypeName(preset, false) + QStringLiteral(" (*") + ext + QStringLiteral(");;");
    filters += QTr("All Files") + QStringLiteral(" (*)");
    const auto& save = FtpOptionsBehaviour.Dialogs.SaveFile;
    // With no SaveFile dialog set, the result is empty, which callers take to mean "do not
    // download".
    return save ? save(this, preset, filters) : QString();
}

void TKWVisualFTP::DownloadFile(int row) {
    const TFtpListRow& r = List()->Model().Row(row);
    const std::u16string name = r.Data->Name;  // the listing's bytes
    const int64_t size = r.Data->Size;
    QString localName;
    if (OnGetLocalFile) OnGetLocalFile(this, r.Caption, localName);
    // The local name comes only from OnGetLocalFile; if nothing fills it in, the file is skipped
    // without a message.
    if (localName.isEmpty()) return;
    const fs::path local = ToLocalPath(FromQ(localName));
    std::error_code ec;
    // symlink_status counts a dangling link as an existing file too, and the overwrite question
    // defaults to No.
    if (fs::exists(fs::symlink_status(local, ec)) &&
        !GetConfirmation("Local file \"%0:s\" already exists, overwrite?", {localName}, true))
        return;
    // Into a temporary file beside the old one, which is replaced only once
    // the new one has arrived whole and checked: a failure keeps it.
    static thread_local std::mt19937 random{std::random_device{}()};
    // The random suffix, between 0 and 99999999, keeps two downloads of the same name from sharing
    // one temporary file.
    const std::string suffix = "part-" + std::to_string(random() % 100000000u);
    const fs::path temp = local.parent_path() / TemporaryFileName(local.filename().string(), suffix);
    // Setting the maximum to the listed size lets the progress show a percentage; a listing sets
    // it to 0 instead.
    FFileProgress->SetMaximum(size);
    FFileProgress->Start();
    bool ok = FConn->Get(name, FromNativeName(temp.string()));
    if (ok) {
        // rename replaces the old file in one step, so the old file stays whole until the new one
        // is in place.
        fs::rename(temp, local, ec);
        if (ec) {
            ShowError(QFmt("Could not replace \"%0:s\" (%1:s)", {localName, QString::fromStdString(ec.message())}));
            ok = false;
        }
    }
    // Runs on every path. After a successful rename the temporary file is already gone, and after
    // a failure this removes the partial copy.
    fs::remove(temp, ec);
    if (ok) FLogger.Info(FromQ(QFmt("File download complete for \"%0:s\" (%1:s bytes)", {r.Caption, Number(size)})));
    // Fires whether or not the file arrived; only the log line above depends on success.
    if (OnDownloadComplete) OnDownloadComplete();
}

bool TKWVisualFTP::CollectSelection(IFtpFileCollector& collector, bool followLinks) {
    std::u16string dirs, files;
    int64_t kb = 0;
    List()->GetSelection(dirs, files, kb);
    // The cast requires every caller to pass a TFtpFileCollector, and both callers in this file
    // do.
    auto& c = static_cast<TFtpFileCollector&>(collector);
    c.SetFtp(FFtp);
    c.SetLogger(&FLogger);
    c.SetTotalKB(kb);
    c.FollowLinks = followLinks;
    // The walk polls this flag, so Cancel stops the collection between its listings.
    c.IsCancelled = [this] { return FCancelRequested; };
    FFileProgress->SetMaximum(0);  // the walk's listings show no percent lines
    try {
        c.Collect(dirs, files);
        return true;
    } catch (const std::exception& e) {
        ShowError(QFmt("Could not collect the selection: %s", {QString::fromUtf8(e.what())}));
    }
    // Only after a failure: the server is moved back to the listed folder and the list is
    // refreshed.
    ReturnToListedDir();
    return false;
}

void TKWVisualFTP::ReturnToListedDir() {
    // A walk that broke off leaves the server deep in the tree; later
    // relative commands must land in the folder the list shows.
    if (!Connected() || FListedDir.empty()) return;
    // If the server refuses the change, the list is left as it was and no relist happens.
    if (FConn->ChangeDir(FListedDir)) Relist();
}

void TKWVisualFTP::Relist() {
    FCancelRequested = false;  // a cancelled batch still shows what it left
    DoRefresh();
}

void TKWVisualFTP::DownloadSelected() {
    if (!StartsNow() || !Connected()) return;
    const auto& choose = FtpOptionsBehaviour.Dialogs.ChooseFolder;
    // The folder is chosen before the busy hold; a cancelled choice, or no dialog at all, ends the
    // call quietly.
    const QString folder = choose ? choose(this, QTr("Choose")) : QString();
    if (folder.isEmpty()) return;
    TBusyHold hold(*this);
    Guarded([&] {
        FDownloader->SetTargetDir(FromQ(QDir::cleanPath(folder)));
        TFtpFileCollector collector;
        if (!CollectSelection(collector, true)) return;
        // The question defaults to Yes, unlike the delete and overwrite questions.
        if (!GetConfirmation("Download %0:s KB in %1:s files and %2:s directories?",
                             {Number(collector.GetTotalKB()), QString::number(collector.Files().size()),
                              QString::number(collector.Directories().size())}))
            return;
        // No relist follows, because a download leaves the remote folder unchanged.
        FDownloader->Download(collector);
        if (OnDownloadComplete) OnDownloadComplete();
    });
}

void TKWVisualFTP::DeleteSelected() {
    if (!StartsNow() || !Connected()) return;
    TBusyHold hold(*this);
    Guarded([&] {
        TFtpFileCollector collector;
        if (!CollectSelection(collector, false)) return;  // links go as entries, never entered
        if (!GetConfirmation(
                "Delete %0:s files and %1:s directories?",
                {QString::number(collector.Files().size()), QString::number(collector.Directories().size())}, true))
            return;
        // This call does not check cpAllowDelete, so it relies on what the menu and keys allow.
        // The question above defaults to No.
        FDeleter->Delete(collector);
        Relist();
    });
}

void TKWVisualFTP::RenameSelected() {
    if (!StartsNow() || !Connected()) return;
    // Opens the inline editor only; this call sends nothing to the server.
    List()->EditSelected();
}

void TKWVisualFTP::RenameEdited(const std::string& oldRaw, const QString& text) {
    if (!StartsNow() || !Connected() || !FtpClientPrivileges.Has(cpAllowRename)) return;
    const std::string newRaw = text.toStdString();
    // Names are compared as raw bytes: an unchanged or empty name sends nothing.
    if (newRaw == oldRaw || text.isEmpty()) return;
    const QString oldCaption = QString::fromUtf8(oldRaw);
    if (HasLineBreak(text)) {
        ShowError(QFmt("Could not rename \"%0:s\" (%1:s)", {oldCaption, QTr("the new name holds a line break")}));
        return;
    }
    TBusyHold hold(*this);
    Guarded([&] {
        // The old name goes back as its listing bytes and the new one as the UTF-8 bytes of the
        // edited text.
        if (FConn->Rename(FromNativeName(oldRaw), FromNativeName(newRaw))) {
            TFtpListModel& model = List()->Model();
            // On success the row is renamed in place without a relist; only the first row whose
            // raw name matches is changed.
            for (int r = 0; r < model.Count(); ++r)
                if (model.Row(r).RawName == oldRaw) {
                    model.RenameEntry(r, newRaw);
                    break;
                }
            return;
        }
        // what the server said; the entry keeps its old name, which is the truth
        const TFtpReply& reply = FFtp->LastReply();
        ShowError(QFmt("Could not rename \"%0:s\" (%1:s)",
                       {oldCaption, QString::number(reply.Code) + u' ' + QString::fromUtf8(reply.Text).trimmed()}));
    });
}

void TKWVisualFTP::AskNewFolder() {
    if (!StartsNow()) return;
    const auto& input = FtpOptionsBehaviour.Dialogs.InputText;
    // A dismissed dialog, or no InputText dialog set, creates nothing.
    const auto name = input ? input(this, QTr("New folder"), QTr("Folder name:")) : std::nullopt;
    if (name) CreateFolder(*name);
}

bool TKWVisualFTP::CreateFolder(const QString& name) {
    // The connection is checked before the busy state, so a disconnected panel reports an error
    // even while busy.
    if (!Connected()) {
        ShowError(QTr("No connection to host."));
        return false;
    }
    // A name of only spaces returns false without a message.
    if (name.trimmed().isEmpty() || !StartsNow()) return false;
    if (HasLineBreak(name)) {
        ShowError(QFmt("Could not create the folder \"%0:s\": the name holds a line break", {name}));
        return false;
    }
    TBusyHold hold(*this);
    bool ok = false;
    Guarded([&] {
        // If the server refuses, ok stays false and the list is left as it was.
        if (!FConn->MakeDir(FromQ(name))) return;
        DoRefresh();
        ok = true;
    });
    return ok;
}

void TKWVisualFTP::UploadDropped(const QStringList& paths) {
    if (!StartsNow() || !Connected() || !FtpClientPrivileges.Has(cpAllowUpload) || paths.isEmpty()) return;
    // Raising the window puts any confirmation that follows in front of the desktop the files came
    // from.
    if (QWidget* w = window()) {
        w->raise();
        w->activateWindow();
    }
    TBusyHold hold(*this);
    Guarded([&] {
        std::vector<std::u16string> list;
        int64_t files = 0, dirs = 0;
        bool replaces = false;
        const TFtpListModel& model = List()->Model();
        for (const QString& p : paths) {
            // cleanPath removes a trailing slash, so QFileInfo below yields the folder's own name
            // rather than an empty one.
            const QString clean = QDir::cleanPath(p);
            list.push_back(FromQ(clean));
            CountLocal(ToLocalPath(FromQ(clean)), files, dirs);
            const std::string name = QFileInfo(clean).fileName().toStdString();
            // The scan compares only top-level names with the listed rows, as raw bytes, and stops
            // at the first match; for example, dropping "a.txt" onto a list holding "a.txt" asks
            // before uploading.
            for (int r = 0; r < model.Count() && !replaces; ++r) replaces = model.Row(r).RawName == name;
        }
        // A folder goes whole and replaces same-named files: ask first.
        if ((dirs > 0 || replaces) &&
            !GetConfirmation("Upload %0:s files in %1:s directories to %2:s? Existing files are replaced.",
                             {QString::number(files), QString::number(dirs), ToQ(FListedDir)}, true))
            return;
        FUploader->UploadPaths(list);
        // Relist also clears a cancel, so a cancelled upload still shows the files that reached
        // the server.
        Relist();
        if (OnUploadComplete) OnUploadComplete();
    });
}

}  // namespace kl
