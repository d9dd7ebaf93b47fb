/*
 * Builds the main window's commands, menus, toolbar and grid popup, and carries out what those
 * commands trigger. CreateActions makes every QAction and connects it to a handler; CreateMenus
 * and CreateToolBar then place those same objects, so they must run after it, and a change of
 * enabled state shows everywhere at once. Clipboard and dataset commands act on the control that
 * ActionTarget returns, and UpdateActions recomputes their state from that control, its bound
 * dataset, the clipboard and whether a build or transfer is under way. RunBuild posts pending
 * edits, may close the embedded database connection, runs the builder, reopens the project list
 * and reports the outcome.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "editor/BuildRunner.h"
#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/UploadTab.h"
#include "editor/dialogs/DesktopAlert.h"
#include "editor/dialogs/Prompts.h"
#include "editor/views/ActionIcons.h"
#include "editor/views/FieldBinding.h"
#include "editor/views/GridHelper.h"

namespace kl {
namespace {

const QString kHomePage = QStringLiteral("https://kestware.example/");
const QString kContact = QStringLiteral("info@kestware.example");
// The number of trailing builder output lines added to the message of a failed build.
constexpr int kShownOutputLines = 15;

// Splits on newlines, dropping empty lines, and keeps at most the last count of them; for example
// "a\n\nb\nc\n" with count 2 gives "b\nc".
QString LastLines(const QString& text, int count) {
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

// Project names become folder names; one that would leave the output folder
// tree, or name no folder at all, is refused before anything is created.
bool SafeFolderName(const QString& name) {
    // The empty, "." and ".." checks use the trimmed name, while "/" and NUL are looked for in the
    // name as given, so " .. " is refused as ".." and "a/b" is refused for its slash.
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String(".") && trimmed != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

}  // namespace

// Actions ------------------------------------------------------------------------------------

void TMainForm::CreateActions() {
    // Every action is parented to the window, so it is deleted with it; a shortcut is set only
    // when one is given, and the default SP_CustomBase stands for "no standard icon".
    const auto make = [this](const QString& caption, const QString& hint, const QKeySequence& shortcut = {},
                             QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto* action = new QAction(caption, this);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        if (icon != QStyle::SP_CustomBase) action->setIcon(style()->standardIcon(icon));
        return action;
    };
    FActBuild = make(tr("Build"), tr("Build project"), QKeySequence(Qt::CTRL | Qt::Key_F9), QStyle::SP_BrowserReload);
    FActPreview = make(tr("Preview"), tr("Run project"), QKeySequence(Qt::Key_F9), QStyle::SP_MediaPlay);
    FActConnect = make(tr("Connect"), tr("Connect to FTP server"), QKeySequence(Qt::Key_F5), QStyle::SP_DriveNetIcon);
    FActUpload = make(tr("Transfer"), tr("Transfer files to FTP server"), QKeySequence(Qt::Key_F6), QStyle::SP_ArrowUp);
    FActSettings = make(tr("Settings..."), tr("Settings..."), QKeySequence(Qt::CTRL | Qt::Key_T));
    FActQuit = make(tr("Quit"), tr("Close the application"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    FActInsertTimestamp = make(tr("Insert Timestamp"), tr("Insert a macro for automatic timestamp"));
    FActInsertTimestampUTC = make(tr("Insert UTC Timestamp"), tr("Insert a macro for automatic timestamp (UTC)"));
    FActHome = make(tr("Visit KestWare home page"), tr("Visit KestWare home page"));
    FMail = make(tr("Mail to KestWare ..."), tr("Send e-mail"));
    FNewProject = make(tr("Add Web Project"), tr("Creates a new web project with default home page"));
    FActionAbout = make(tr("About..."), tr("Display application informations"));
    FActionManageItems = make(tr("Manage Collection Items ..."), tr("Manage Collection Items"));
    FActionManageCollectionTemplates =
        make(tr("Manage Collection Templates ..."), tr("Manage Collection Templates ..."));
    FActionManageItemCollections = make(tr("Manage Item Collections ..."), tr("ActionManageItemCollections"));
    FActionAddItemLinks = make(tr("Link collection items ..."), tr("Create links between collection items"));
    FActionFilterShowAll = make(tr("Clear filter"), tr("Show all Web Items"));
    FActionFilterShowDated = make(tr("Show items with date"), tr("Display items with a date"));
    FActionFilterShowLinked = make(tr("Show items with URL"), tr("Display items with an URL"));
    FActionFilterShowFiles = make(tr("Show items with files"), tr("Display items with a file"));
    FEditCopy1 = make(tr("&Copy"), tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    FEditCut1 = make(tr("Cu&t"), tr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    FEditPaste1 = make(tr("&Paste"), tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    FDataSetFirst2 = make(tr("&First"), tr("First"));
    FDataSetPrior2 = make(tr("Pri&or"), tr("Prior"));
    FDataSetNext2 = make(tr("&Next"), tr("Next"));
    FDataSetLast2 = make(tr("&Last"), tr("Last"));
    FDataSetInsert2 = make(tr("&Insert"), tr("Insert"));
    FDataSetDelete2 = make(tr("&Delete"), tr("Delete"));
    FDataSetEdit2 = make(tr("&Edit"), tr("Edit"));
    FDataSetPost2 = make(tr("&Post"), tr("Post"));
    FDataSetCancel2 = make(tr("&Cancel"), tr("Cancel"));
    FDataSetRefresh2 = make(tr("&Refresh"), tr("Refresh"));
    // The desktop theme's icons, each with a fallback of its own.
    const struct {
        // Each row pairs an action with a theme icon name and a drawn fallback.
        QAction* Action;
        const char* Theme;
        TIconShape Fallback;
    } kIcons[] = {
        {FEditCopy1, "edit-copy", TIconShape::isCopy},
        {FEditCut1, "edit-cut", TIconShape::isCut},
        {FEditPaste1, "edit-paste", TIconShape::isPaste},
        {FDataSetFirst2, "go-first", TIconShape::isFirst},
        {FDataSetPrior2, "go-previous", TIconShape::isPrior},
        {FDataSetNext2, "go-next", TIconShape::isNext},
        {FDataSetLast2, "go-last", TIconShape::isLast},
        {FDataSetInsert2, "list-add", TIconShape::isInsert},
        {FDataSetDelete2, "edit-delete", TIconShape::isDelete},
        {FDataSetEdit2, "document-edit", TIconShape::isEdit},
        {FDataSetPost2, "document-save", TIconShape::isPost},
        {FDataSetCancel2, "dialog-cancel", TIconShape::isCancel},
        {FDataSetRefresh2, "view-refresh", TIconShape::isRefresh},
    };
    // QIcon::fromTheme returns the fallback from ActionIcon when the desktop theme has no icon of
    // that name.
    for (const auto& i : kIcons)
        i.Action->setIcon(QIcon::fromTheme(QString::fromLatin1(i.Theme), ActionIcon(i.Fallback)));

    // The focused control handles the clipboard keys itself (text fields,
    // a grid copies its cell, the collection's home-page picker clears with
    // Ctrl+C); the shortcuts are shown in the menus.
    for (QAction* a : {FEditCopy1, FEditCut1, FEditPaste1}) a->setShortcutContext(Qt::WidgetShortcut);

    // The result of RunBuild is not needed here; with preview false it never opens the output.
    connect(FActBuild, &QAction::triggered, this, [this] { RunBuild(false); });
    // The window state is read before minimizing so it can be restored as it was; it stays
    // minimized only when RunBuild returns true, that is when the output was handed to the
    // browser.
    connect(FActPreview, &QAction::triggered, this, [this] {
        // Out of the browser's way; back again when there is nothing to see.
        const bool maximized = isMaximized();
        showMinimized();
        if (!RunBuild(true)) maximized ? showMaximized() : showNormal();
    });
    connect(FActQuit, &QAction::triggered, this, &QWidget::close);
    connect(FActionAbout, &QAction::triggered, this, &TMainForm::ShowAbout);
    connect(FActHome, &QAction::triggered, this, [this] { OpenLink(QUrl(kHomePage)); });
    // Opens the mail program with a fixed subject through OpenLink.
    connect(FMail, &QAction::triggered, this,
            [this] { OpenLink(QUrl(QStringLiteral("mailto:") + kContact + QStringLiteral("?subject=KestLoomz"))); });
    // The macro text goes in literally; InsertAtCursor decides which control receives it.
    connect(FActInsertTimestamp, &QAction::triggered, this, [this] { InsertAtCursor(QStringLiteral("%TIMESTAMP%")); });
    connect(FActInsertTimestampUTC, &QAction::triggered, this,
            [this] { InsertAtCursor(QStringLiteral("%TIMESTAMP_UTC%")); });
    // Each filter action passes itself, and SetFilter chooses the filter by comparing that
    // pointer.
    for (QAction* a : {FActionFilterShowAll, FActionFilterShowDated, FActionFilterShowLinked, FActionFilterShowFiles})
        connect(a, &QAction::triggered, this, [this, a] { SetFilter(a); });
    // Each dataset action passes itself, and RunDataSetAction dispatches on that pointer.
    for (QAction* a : {FDataSetFirst2, FDataSetPrior2, FDataSetNext2, FDataSetLast2, FDataSetInsert2, FDataSetDelete2,
                       FDataSetEdit2, FDataSetPost2, FDataSetCancel2, FDataSetRefresh2})
        connect(a, &QAction::triggered, this, [this, a] { RunDataSetAction(a); });
    // A grid copies its current cell's edit-role value as text; any other control leaves the
    // clipboard unchanged.
    connect(FEditCopy1, &QAction::triggered, this, [this] {
        QWidget* w = ActionTarget();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->copy();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->copy();
        else if (auto* r = qobject_cast<QTextEdit*>(w))
            r->copy();
        else if (auto* g = qobject_cast<QTableView*>(w); g && g->currentIndex().isValid())
            QApplication::clipboard()->setText(g->currentIndex().data(Qt::EditRole).toString());
    });
    // EnsureEditing runs first so the bound dataset is in edit state before the text changes; for
    // a control that is not a text field only that step happens.
    connect(FEditCut1, &QAction::triggered, this, [this] {
        QWidget* w = ActionTarget();
        EnsureEditing(w);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->cut();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->cut();
        else if (auto* r = qobject_cast<QTextEdit*>(w))
            r->cut();
    });
    // Same order as cut: the dataset is put into edit state, then the clipboard text is pasted.
    connect(FEditPaste1, &QAction::triggered, this, [this] {
        QWidget* w = ActionTarget();
        EnsureEditing(w);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->paste();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->paste();
        else if (auto* r = qobject_cast<QTextEdit*>(w))
            r->paste();
    });

    // These open windows of the publishing workflow, which plugs into the
    // window later; until then they are shown but off.
    for (QAction* a : {FActConnect, FActUpload, FActSettings}) a->setEnabled(false);
}

// Captions are set after placement so the access keys apply to the shared actions wherever they
// appear.
void TMainForm::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    FActQuit->setText(tr("&Quit"));
    file->addAction(FActQuit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addActions({FEditCopy1, FEditCut1, FEditPaste1});
    QMenu* data = menuBar()->addMenu(tr("&Dataset"));
    data->addActions({FDataSetFirst2, FDataSetPrior2, FDataSetNext2, FDataSetLast2, FDataSetInsert2, FDataSetDelete2,
                      FDataSetEdit2, FDataSetCancel2, FDataSetPost2, FDataSetRefresh2});
    QMenu* wizard = menuBar()->addMenu(tr("&Wizard"));
    wizard->addAction(FNewProject);
    QMenu* project = menuBar()->addMenu(tr("&Project"));
    project->addAction(FActBuild);
    project->addAction(FActPreview);
    project->addAction(FActConnect);
    project->addAction(FActUpload);
    project->addAction(FActSettings);
    QMenu* collection = menuBar()->addMenu(tr("&Collection"));
    collection->addActions({FActionManageItems, FActionManageCollectionTemplates, FActionAddItemLinks});
    QMenu* item = menuBar()->addMenu(tr("&Item"));
    item->addAction(FActionManageItemCollections);
    QMenu* filter = item->addMenu(tr("&Filter"));
    filter->addActions({FActionFilterShowAll, FActionFilterShowDated, FActionFilterShowLinked, FActionFilterShowFiles});
    // The help menu is captioned only with "?".
    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    help->addActions({FActionAbout, FActHome, FMail});

    // Menu captions with their access keys; the actions keep them everywhere.
    FActBuild->setText(tr("&Build"));
    FActPreview->setText(tr("&Preview"));
    FActConnect->setText(tr("&Connect"));
    FActUpload->setText(tr("&Transfer"));
    FActSettings->setText(tr("&Settings..."));
    FActionManageItems->setText(tr("&Manage Collection Items ..."));
    FActionManageCollectionTemplates->setText(tr("M&anage Collection Templates ..."));
    FActionAddItemLinks->setText(tr("&Link collection items ..."));
    FActionManageItemCollections->setText(tr("&Manage Item Collections ..."));
    FActionFilterShowAll->setText(tr("&Clear filter"));
    FActionFilterShowDated->setText(tr("&Show items with date"));
    FActionFilterShowLinked->setText(tr("S&how items with URL"));
    FActionFilterShowFiles->setText(tr("Sh&ow items with files"));
    FActionAbout->setText(tr("&About..."));
    FActHome->setText(tr("&Visit KestWare home page"));
    FMail->setText(tr("&Mail to KestWare ..."));

    // The grid context menu.
    FPopGrid = new QMenu(this);
    // The popup lists copy, paste, cut in this order, unlike the Edit menu.
    FPopGrid->addActions({FEditCopy1, FEditPaste1, FEditCut1});
    FPopGrid->addSeparator();
    FPopGrid->addActions({FDataSetInsert2, FDataSetDelete2, FDataSetPost2, FDataSetCancel2});
    FPopGrid->addSeparator();
    // Kept in FFilterMenu so PrepareGridPopup can hide it on grids other than the items grid.
    FFilterMenu = FPopGrid->addMenu(tr("FiIter"));
    FFilterMenu->addActions(
        {FActionFilterShowAll, FActionFilterShowDated, FActionFilterShowFiles, FActionFilterShowLinked});
}

// Only build, preview, connect and transfer show their text beside the icon; the rest stay
// icon-only.
void TMainForm::CreateToolBar() {
    QToolBar* bar = addToolBar(tr("Tools"));
    // QMainWindow needs an object name on a toolbar to save and restore its state.
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFixedHeight(31);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addActions({FEditCopy1, FEditPaste1, FEditCut1, FDataSetFirst2, FDataSetPrior2, FDataSetNext2, FDataSetLast2,
                     FDataSetInsert2, FDataSetDelete2, FDataSetPost2, FDataSetCancel2});
    bar->addSeparator();
    for (QAction* a : {FActBuild, FActPreview, FActConnect, FActUpload}) {
        bar->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

// Build -------------------------------------------------------------------------------------------

bool TMainForm::RunBuild(bool preview) {
    // Refuses quietly while a build runs or files are being transferred; true is returned only
    // when the builder started, succeeded and was not stopped.
    if (FBuildRunning || (FUpload && FUpload->Transferring())) return false;
    // What was typed goes into the database before the builder reads it.
    if (!FDm.PostPendingEdits()) return false;
    // -1 means no current project.
    const int32_t id = FDm.CurrentProjectId();
    if (id == -1) {
        ShowError(tr("There is no project to build."));
        return false;
    }
    // The name is checked before any folder is created from it.
    const QString name = FDm.QryEditProject()->AsString("PROJECT_NAME");
    if (!SafeFolderName(name)) {
        ShowError(tr("The project name \"%1\" cannot name an output folder. Give the project a name without \"/\".")
                      .arg(name));
        return false;
    }
    const QString folder = QString::fromStdString(FDm.CurrentProjectFolder());
    // The home page is looked up now, before the connection may be closed below: column 0 of the
    // page lookup holds the id and column 1 the text shown; a null or unmatched page gives an
    // empty string, and preview then opens the folder itself.
    const QString homePage = [&] {
        const QVariant page = FDm.QryEditProject()->Value("FK_PAGE_ID");
        if (page.isNull()) return QString();
        for (int r = 0; r < FDm.QryPageLookup()->RecordCount(); ++r)
            if (FDm.QryPageLookup()->Value(r, 0).toInt() == page.toInt())
                return TDataSet::DisplayText(FDm.QryPageLookup()->Fields()[1], FDm.QryPageLookup()->Value(r, 1));
        return QString();
    }();

    // The wait cursor set here is restored after the run; no return lies in between.
    FMainTabs->setCurrentWidget(FUploadTab);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FAlert->ShowNotice(tr("Building ..."));
    // mkpath creates missing parent folders as well; its result is not checked.
    QDir().mkpath(folder);
    // The embedded engine lets one process open the file; a server lets the
    // builder read while this editor goes on.
    if (!FDm.UsesServer()) FDm.DisconnectDatabase();
    FBuilder->SetEnvironment(FDm.BuilderEnvironment());
    // Set before UpdateActions so Build and Preview are disabled for the whole run.
    FBuildRunning = true;
    UpdateActions();

    // Cleared first, so while the builder runs FLastBuild holds nothing of the previous build.
    FLastBuild = TBuildResult();
    // The window keeps working while the builder runs; its lists are read-only.
    FLastBuild = FBuilder->Run(id, folder);
    // Cleared right after Run so the UpdateActions below enables building again.
    FBuildRunning = false;

    if (FLastBuild.Succeeded) {
        FAlert->ShowNotice(tr("Build complete"));
    } else {
        FAlert->hide();
    }
    // The upload list is refreshed through an optional callback, then the project list is reopened
    // on the built project.
    if (OnRefreshUploadList) OnRefreshUploadList();
    FMainTabs->setCurrentWidget(FUploadTab);
    FDm.OpenProjectList(id);
    QApplication::restoreOverrideCursor();
    UpdateActions();

    // The start failure is reported with the program that could not be run.
    if (!FLastBuild.Started) {
        ShowError(tr("The site builder could not be started:\n%1\n%2").arg(FBuilder->Program(), FLastBuild.StartError));
        return false;
    }
    if (FLastBuild.Stopped) {
        // The user stopped it to close the window: close now.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    if (!FLastBuild.Succeeded) {
        QString details = FLastBuild.Errors.trimmed();
        const QString tail = LastLines(FLastBuild.Output, kShownOutputLines);
        if (!tail.isEmpty()) details += (details.isEmpty() ? QString() : QStringLiteral("\n\n")) + tail;
        // A negative exit code is reported as a crash rather than as a status.
        const QString status =
            FLastBuild.ExitCode >= 0 ? tr("exit status %1").arg(FLastBuild.ExitCode) : tr("the builder crashed");
        // The failure is reported only when a ShowInfo callback is set.
        if (FDm.Prompts().ShowInfo)
            FDm.Prompts().ShowInfo(tr("Build failed"),
                                   tr("Build failed (%1).").arg(status) + QStringLiteral("\n\n") + details);
        return false;
    }
    if (preview) {
        // The page text is appended to the folder as it stands.
        const QString target = homePage.isEmpty() ? folder : folder + homePage;
        OpenLink(QUrl::fromLocalFile(target));
    }
    return true;
}

void TMainForm::OpenLink(const QUrl& url) {
    // Without an OpenDocument callback nothing happens; a false reply shows the address so the
    // user can open it by hand.
    if (!FDm.Prompts().OpenDocument) return;
    if (!FDm.Prompts().OpenDocument(url))
        ShowError(tr("Nothing on this computer could open %1.\nOpen it yourself (the address can be copied from here).")
                      .arg(url.toDisplayString()));
}

// Commands ------------------------------------------------------------------------------------------

QWidget* TMainForm::ActionTarget() const {
    // The focused widget counts only when it belongs to this window and is not the menu bar or a
    // menu; otherwise FLastFocus is used.
    QWidget* w = QApplication::focusWidget();
    if (w && w->window() == this && !qobject_cast<QMenuBar*>(w) && !qobject_cast<QMenu*>(w)) return w;
    return FLastFocus;
}

// Callers treat a null result as no dataset to act on.
TDataSet* TMainForm::FocusedDataSet() const { return TFieldLink::DataSetOf(ActionTarget()); }

void TMainForm::EnsureEditing(QWidget* control) {
    // Only a dataset in browse state is switched; one already editing, or no bound dataset, is
    // left alone.
    TDataSet* dataSet = TFieldLink::DataSetOf(control);
    if (!dataSet || dataSet->State() != TDataSetState::dsBrowse) return;
    // Entering edit state reloads bound controls; keep the user's selection.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        const QTextCursor cursor = edit->textCursor();
        dataSet->Edit();
        edit->setTextCursor(cursor);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        // selectionStart is -1 without a selection, and then only the cursor position is put back.
        const int start = line->selectionStart();
        const int length = line->selectionLength();
        const int pos = line->cursorPosition();
        dataSet->Edit();
        if (start >= 0)
            line->setSelection(start, length);
        else
            line->setCursorPosition(pos);
    } else {
        dataSet->Edit();
    }
}

void TMainForm::InsertAtCursor(const QString& text) {
    QWidget* control = ActionTarget();
    // Only writable controls receive text, and each is put into edit state first.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control); edit && !edit->isReadOnly()) {
        EnsureEditing(edit);
        edit->insertPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control); rich && !rich->isReadOnly()) {
        EnsureEditing(rich);
        rich->insertPlainText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(control); line && !line->isReadOnly()) {
        EnsureEditing(line);
        line->insert(text);
        // textEdited is emitted here so handlers of user edits also see the inserted text.
        emit line->textEdited(line->text());
    }
}

void TMainForm::SetFilter(QAction* action) {
    TDataSet* items = FDm.QryEditItem();
    // A filter that hides items is shown on the tab.
    const int tab = FMainTabs->indexOf(FGridItems->parentWidget());
    if (tab >= 0)
        FMainTabs->setTabText(tab, action == FActionFilterShowAll ? tr("Web Items") : tr("Web Items (filtered)"));
    // FindField returns a negative index for a missing column, and the predicates then reject
    // every row.
    const auto column = [items](const char* name) { return items->FindField(name); };
    // A value the cache does not have never passes.
    if (action == FActionFilterShowAll) {
        items->SetFilter(nullptr);
    } else if (action == FActionFilterShowDated) {
        const int f = column("DATA_DATETIME");
        items->SetFilter([f](const TDataSet& ds, int row) { return f >= 0 && !ds.CacheValue(row, f).isNull(); });
    } else {
        // Any action other than "all" and "dated" filters on DATA_URL for the linked action and on
        // DATA_FILE otherwise.
        const int f = column(action == FActionFilterShowLinked ? "DATA_URL" : "DATA_FILE");
        items->SetFilter([f](const TDataSet& ds, int row) {
            const QVariant v = f >= 0 ? ds.CacheValue(row, f) : QVariant();
            // An empty value fails as well as a null one.
            return !v.isNull() && !v.toByteArray().isEmpty();
        });
    }
}

// Dataset errors come as exceptions and are shown as messages; UpdateActions runs whether or not
// the command succeeded.
void TMainForm::RunDataSetAction(QAction* action) {
    TDataSet* ds = FocusedDataSet();
    if (!ds) return;
    try {
        if (action == FDataSetFirst2)
            ds->First();
        else if (action == FDataSetPrior2)
            ds->Prior();
        else if (action == FDataSetNext2)
            ds->Next();
        else if (action == FDataSetLast2)
            ds->Last();
        else if (action == FDataSetInsert2)
            ds->Append();
        else if (action == FDataSetDelete2)
            ds->Delete();
        else if (action == FDataSetEdit2)
            ds->Edit();
        else if (action == FDataSetPost2)
            ds->Post();
        else if (action == FDataSetCancel2)
            ds->Cancel();
        else if (action == FDataSetRefresh2) {
            // Changes the database refused and the user kept for later
            // would go with the reload: only when the user says so.
            if (ds->CheckBrowseMode() &&
                (ds->ChangeCount() == 0 ||
                 (FDm.Prompts().AskYesNo &&
                  FDm.Prompts().AskYesNo(tr("%n change(s) of this list could not be written to the database yet. "
                                            "Refresh and drop them?",
                                            "", ds->ChangeCount()))))) {
                // The row number is kept across the reopen, and each main grid showing this
                // dataset is prepared again.
                const int row = ds->RecNo();
                ds->Open();
                ds->SetRecNo(row);
                for (QTableView* grid : MainGrids())
                    if (grid->model() == ds) PrepareGrid(grid);
            }
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
    UpdateActions();
}

void TMainForm::PrepareGridPopup(QWidget* owner) {
    // Context events can come from the grid or its viewport, so both show the filter submenu.
    FFilterMenu->menuAction()->setVisible(owner == FGridItems || owner == FGridItems->viewport());
    UpdateActions();
}

void TMainForm::UpdateActions() {
    // One thing at a time: no build while files go up (it would empty the
    // list the transfer walks and close the database before the stamp).
    const bool idle = !FBuildRunning && !(FUpload && FUpload->Transferring());
    FActBuild->setEnabled(idle);
    FActPreview->setEnabled(idle);
    if (FUpload) FUpload->UpdateActions();

    TDataSet* ds = FocusedDataSet();
    const bool active = ds && ds->Active();
    const bool editing = active && ds->Editing();
    // Rows count from 0; with 5 records, row 0 disables First and Prior, and row 4 disables Next
    // and Last.
    const int row = active ? ds->RecNo() : -1;
    const int count = active ? ds->RecordCount() : 0;
    FDataSetFirst2->setEnabled(active && row > 0);
    FDataSetPrior2->setEnabled(active && row > 0);
    FDataSetNext2->setEnabled(active && row >= 0 && row < count - 1);
    FDataSetLast2->setEnabled(active && row >= 0 && row < count - 1);
    // Insert needs only a modifiable dataset, while Delete and Edit also need at least one record.
    FDataSetInsert2->setEnabled(ds && ds->CanModify());
    FDataSetDelete2->setEnabled(ds && ds->CanModify() && count > 0);
    FDataSetEdit2->setEnabled(ds && ds->CanModify() && count > 0 && !editing);
    // Post also needs a writable dataset.
    FDataSetPost2->setEnabled(editing && ds->Writable());
    FDataSetCancel2->setEnabled(editing);
    FDataSetRefresh2->setEnabled(active && ds->Writable());

    QWidget* w = ActionTarget();
    const auto* line = qobject_cast<QLineEdit*>(w);
    const auto* text = qobject_cast<QPlainTextEdit*>(w);
    const auto* rich = qobject_cast<QTextEdit*>(w);
    const auto* grid = qobject_cast<QTableView*>(w);
    const bool textControl = line || text || rich;
    const bool readOnly = (line && line->isReadOnly()) || (text && text->isReadOnly()) || (rich && rich->isReadOnly());
    // Copy works on read-only text too, and on a grid only with a valid current cell.
    FEditCopy1->setEnabled(textControl || (grid && grid->currentIndex().isValid()));
    FEditCut1->setEnabled(textControl && !readOnly);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // Paste needs text on the clipboard as it is at this call.
    FEditPaste1->setEnabled(textControl && !readOnly && clip && clip->hasText());
    FActInsertTimestamp->setEnabled(textControl && !readOnly);
    FActInsertTimestampUTC->setEnabled(textControl && !readOnly);
    UpdateAssignmentActions();
}

}  // namespace kl
