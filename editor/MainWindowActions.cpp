#include "editor/MainWindow.h"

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
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "editor/BuildRunner.h"
#include "editor/DataModule.h"
#include "editor/dialogs/DesktopAlert.h"
#include "editor/dialogs/Prompts.h"
#include "editor/views/FieldBinding.h"
#include "editor/views/GridHelper.h"

namespace kl {
namespace {

const QString kHomePage = QStringLiteral("https://kestware.example/");
const QString kContact = QStringLiteral("info@kestware.example");
constexpr int kShownOutputLines = 15;

QString LastLines(const QString& text, int count) {
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

// Project names become folder names; one that would leave the output folder
// tree, or name no folder at all, is refused before anything is created.
bool SafeFolderName(const QString& name) {
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String(".") && trimmed != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

}  // namespace

// Actions ------------------------------------------------------------------------------------

void TMainForm::CreateActions() {
    const auto make = [this](const QString& caption, const QString& hint, const QKeySequence& shortcut = {},
                             QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto* action = new QAction(caption, this);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        if (icon != QStyle::SP_CustomBase) action->setIcon(style()->standardIcon(icon));
        return action;
    };
    actBuild = make(tr("Build"), tr("Build project"), QKeySequence(Qt::CTRL | Qt::Key_F9), QStyle::SP_BrowserReload);
    actPreview = make(tr("Preview"), tr("Run project"), QKeySequence(Qt::Key_F9), QStyle::SP_MediaPlay);
    actConnect = make(tr("Connect"), tr("Connect to FTP server"), QKeySequence(Qt::Key_F5), QStyle::SP_DriveNetIcon);
    actUpload = make(tr("Transfer"), tr("Transfer files to FTP server"), QKeySequence(Qt::Key_F6), QStyle::SP_ArrowUp);
    actSettings = make(tr("Settings..."), tr("Settings..."), QKeySequence(Qt::CTRL | Qt::Key_T));
    actQuit = make(tr("Quit"), tr("Close the application"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actInsertTimestamp = make(tr("Insert Timestamp"), tr("Insert a macro for automatic timestamp"));
    actInsertTimestampUTC = make(tr("Insert UTC Timestamp"), tr("Insert a macro for automatic timestamp (UTC)"));
    actHome = make(tr("Visit KestWare home page"), tr("Visit KestWare home page"));
    Mail = make(tr("Mail to KestWare ..."), tr("Send e-mail"));
    NewProject = make(tr("Add Web Project"), tr("Creates a new web project with default home page"));
    ActionAbout = make(tr("About..."), tr("Display application informations"));
    ActionManageItems = make(tr("Manage Collection Items ..."), tr("Manage Collection Items"));
    ActionManageCollectionTemplates = make(tr("Manage Collection Templates ..."), tr("Manage Collection Templates ..."));
    ActionManageItemCollections = make(tr("Manage Item Collections ..."), tr("ActionManageItemCollections"));
    ActionAddItemLinks = make(tr("Link collection items ..."), tr("Create links between collection items"));
    ActionFilterShowAll = make(tr("Clear filter"), tr("Show all Web Items"));
    ActionFilterShowDated = make(tr("Show items with date"), tr("Display items with a date"));
    ActionFilterShowLinked = make(tr("Show items with URL"), tr("Display items with an URL"));
    ActionFilterShowFiles = make(tr("Show items with files"), tr("Display items with a file"));
    EditCopy1 = make(tr("&Copy"), tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), QStyle::SP_FileDialogDetailedView);
    EditCut1 = make(tr("Cu&t"), tr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), QStyle::SP_DialogDiscardButton);
    EditPaste1 = make(tr("&Paste"), tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), QStyle::SP_DialogApplyButton);
    DataSetFirst2 = make(tr("&First"), tr("First"), {}, QStyle::SP_MediaSkipBackward);
    DataSetPrior2 = make(tr("Pri&or"), tr("Prior"), {}, QStyle::SP_MediaSeekBackward);
    DataSetNext2 = make(tr("&Next"), tr("Next"), {}, QStyle::SP_MediaSeekForward);
    DataSetLast2 = make(tr("&Last"), tr("Last"), {}, QStyle::SP_MediaSkipForward);
    DataSetInsert2 = make(tr("&Insert"), tr("Insert"), {}, QStyle::SP_FileIcon);
    DataSetDelete2 = make(tr("&Delete"), tr("Delete"), {}, QStyle::SP_TrashIcon);
    DataSetEdit2 = make(tr("&Edit"), tr("Edit"), {}, QStyle::SP_FileDialogContentsView);
    DataSetPost2 = make(tr("&Post"), tr("Post"), {}, QStyle::SP_DialogSaveButton);
    DataSetCancel2 = make(tr("&Cancel"), tr("Cancel"), {}, QStyle::SP_DialogCancelButton);
    DataSetRefresh2 = make(tr("&Refresh"), tr("Refresh"), {}, QStyle::SP_BrowserReload);

    // The focused control handles the clipboard keys itself (text fields,
    // a grid copies its cell, the collection's home-page picker clears with
    // Ctrl+C); the shortcuts are shown in the menus.
    for (QAction* a : {EditCopy1, EditCut1, EditPaste1}) a->setShortcutContext(Qt::WidgetShortcut);

    connect(actBuild, &QAction::triggered, this, [this] { RunBuild(false); });
    connect(actPreview, &QAction::triggered, this, [this] {
        // Out of the browser's way; back again when there is nothing to see.
        const bool maximized = isMaximized();
        showMinimized();
        if (!RunBuild(true)) maximized ? showMaximized() : showNormal();
    });
    connect(actQuit, &QAction::triggered, this, &QWidget::close);
    connect(ActionAbout, &QAction::triggered, this, &TMainForm::ShowAbout);
    connect(actHome, &QAction::triggered, this, [this] {
        if (FDm.Prompts().OpenDocument) FDm.Prompts().OpenDocument(QUrl(kHomePage));
    });
    connect(Mail, &QAction::triggered, this, [this] {
        if (FDm.Prompts().OpenDocument)
            FDm.Prompts().OpenDocument(QUrl(QStringLiteral("mailto:") + kContact + QStringLiteral("?subject=KestLoomz")));
    });
    connect(actInsertTimestamp, &QAction::triggered, this, [this] { InsertAtCursor(QStringLiteral("%TIMESTAMP%")); });
    connect(actInsertTimestampUTC, &QAction::triggered, this, [this] { InsertAtCursor(QStringLiteral("%TIMESTAMP_UTC%")); });
    for (QAction* a : {ActionFilterShowAll, ActionFilterShowDated, ActionFilterShowLinked, ActionFilterShowFiles})
        connect(a, &QAction::triggered, this, [this, a] { SetFilter(a); });
    for (QAction* a : {DataSetFirst2, DataSetPrior2, DataSetNext2, DataSetLast2, DataSetInsert2, DataSetDelete2,
                       DataSetEdit2, DataSetPost2, DataSetCancel2, DataSetRefresh2})
        connect(a, &QAction::triggered, this, [this, a] { RunDataSetAction(a); });
    connect(EditCopy1, &QAction::triggered, this, [] {
        QWidget* w = QApplication::focusWidget();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->copy();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->copy();
        else if (auto* g = qobject_cast<QTableView*>(w); g && g->currentIndex().isValid())
            QApplication::clipboard()->setText(g->currentIndex().data(Qt::EditRole).toString());
    });
    connect(EditCut1, &QAction::triggered, this, [this] {
        QWidget* w = QApplication::focusWidget();
        EnsureEditing(w);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->cut();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->cut();
    });
    connect(EditPaste1, &QAction::triggered, this, [this] {
        QWidget* w = QApplication::focusWidget();
        EnsureEditing(w);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->paste();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->paste();
    });

    // These open windows of the publishing and assignment workflows, which
    // plug into the window later; until then they are shown but off.
    for (QAction* a : {actConnect, actUpload, actSettings, NewProject, ActionManageItems, ActionManageCollectionTemplates,
                       ActionManageItemCollections, ActionAddItemLinks})
        a->setEnabled(false);
}

void TMainForm::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    actQuit->setText(tr("&Quit"));
    file->addAction(actQuit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addActions({EditCopy1, EditCut1, EditPaste1});
    QMenu* data = menuBar()->addMenu(tr("&Dataset"));
    data->addActions({DataSetFirst2, DataSetPrior2, DataSetNext2, DataSetLast2, DataSetInsert2, DataSetDelete2,
                      DataSetEdit2, DataSetCancel2, DataSetPost2, DataSetRefresh2});
    QMenu* wizard = menuBar()->addMenu(tr("&Wizard"));
    wizard->addAction(NewProject);
    QMenu* project = menuBar()->addMenu(tr("&Project"));
    project->addAction(actBuild);
    project->addAction(actPreview);
    project->addAction(actConnect);
    project->addAction(actUpload);
    project->addAction(actSettings);
    QMenu* collection = menuBar()->addMenu(tr("&Collection"));
    collection->addActions({ActionManageItems, ActionManageCollectionTemplates, ActionAddItemLinks});
    QMenu* item = menuBar()->addMenu(tr("&Item"));
    item->addAction(ActionManageItemCollections);
    QMenu* filter = item->addMenu(tr("&Filter"));
    filter->addActions({ActionFilterShowAll, ActionFilterShowDated, ActionFilterShowLinked, ActionFilterShowFiles});
    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    help->addActions({ActionAbout, actHome, Mail});

    // Menu captions with their access keys; the actions keep them everywhere.
    actBuild->setText(tr("&Build"));
    actPreview->setText(tr("&Preview"));
    actConnect->setText(tr("&Connect"));
    actUpload->setText(tr("&Transfer"));
    actSettings->setText(tr("&Settings..."));
    ActionManageItems->setText(tr("&Manage Collection Items ..."));
    ActionManageCollectionTemplates->setText(tr("M&anage Collection Templates ..."));
    ActionAddItemLinks->setText(tr("&Link collection items ..."));
    ActionManageItemCollections->setText(tr("&Manage Item Collections ..."));
    ActionFilterShowAll->setText(tr("&Clear filter"));
    ActionFilterShowDated->setText(tr("&Show items with date"));
    ActionFilterShowLinked->setText(tr("S&how items with URL"));
    ActionFilterShowFiles->setText(tr("Sh&ow items with files"));
    ActionAbout->setText(tr("&About..."));
    actHome->setText(tr("&Visit KestWare home page"));
    Mail->setText(tr("&Mail to KestWare ..."));

    // The grid context menu.
    popGrid = new QMenu(this);
    popGrid->addActions({EditCopy1, EditPaste1, EditCut1});
    popGrid->addSeparator();
    popGrid->addActions({DataSetInsert2, DataSetDelete2, DataSetPost2, DataSetCancel2});
    popGrid->addSeparator();
    FilterMenu = popGrid->addMenu(tr("FiIter"));
    FilterMenu->addActions({ActionFilterShowAll, ActionFilterShowDated, ActionFilterShowFiles, ActionFilterShowLinked});
}

void TMainForm::CreateToolBar() {
    QToolBar* bar = addToolBar(tr("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFixedHeight(31);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addActions({EditCopy1, EditPaste1, EditCut1, DataSetFirst2, DataSetPrior2, DataSetNext2, DataSetLast2,
                     DataSetInsert2, DataSetDelete2, DataSetPost2, DataSetCancel2});
    bar->addSeparator();
    for (QAction* a : {actBuild, actPreview, actConnect, actUpload}) {
        bar->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

// Build -------------------------------------------------------------------------------------------

bool TMainForm::RunBuild(bool preview) {
    if (FBuildRunning) return false;
    // What was typed goes into the database before the builder reads it.
    if (!FDm.PostPendingEdits()) return false;
    const int32_t id = FDm.CurrentProjectId();
    if (id == -1) {
        ShowError(tr("There is no project to build."));
        return false;
    }
    const QString name = FDm.QryEditProject->AsString("PROJECT_NAME");
    if (!SafeFolderName(name)) {
        ShowError(tr("The project name \"%1\" cannot name an output folder. Give the project a name without \"/\".")
                      .arg(name));
        return false;
    }
    const QString folder = QString::fromStdString(FDm.CurrentProjectFolder());
    const QString homePage = [&] {
        const QVariant page = FDm.QryEditProject->Value("FK_PAGE_ID");
        if (page.isNull()) return QString();
        for (int r = 0; r < FDm.QryPageLookup->RecordCount(); ++r)
            if (FDm.QryPageLookup->Value(r, 0).toInt() == page.toInt())
                return TDataSet::DisplayText(FDm.QryPageLookup->Fields()[1], FDm.QryPageLookup->Value(r, 1));
        return QString();
    }();

    MainTabs->setCurrentWidget(UploadTab);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FAlert->ShowNotice(tr("Building ..."));
    QDir().mkpath(folder);
    FDm.DisconnectDatabase();
    FBuildRunning = true;
    UpdateActions();

    FLastBuild = TBuildResult();
    // The window keeps working while the builder runs; its lists are read-only.
    FLastBuild = FBuilder->Run(id, folder);
    FBuildRunning = false;

    if (FLastBuild.Succeeded) {
        FAlert->ShowNotice(tr("Build complete"));
    } else {
        FAlert->hide();
    }
    if (OnRefreshUploadList) OnRefreshUploadList();
    MainTabs->setCurrentWidget(UploadTab);
    FDm.OpenProjectList(id);
    QApplication::restoreOverrideCursor();
    UpdateActions();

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
        const QString status = FLastBuild.ExitCode >= 0 ? tr("exit status %1").arg(FLastBuild.ExitCode)
                                                        : tr("the builder crashed");
        if (FDm.Prompts().ShowInfo)
            FDm.Prompts().ShowInfo(tr("Build failed"), tr("Build failed (%1).").arg(status) + QStringLiteral("\n\n") + details);
        return false;
    }
    if (preview && FDm.Prompts().OpenDocument) {
        const QString target = homePage.isEmpty() ? folder : folder + homePage;
        FDm.Prompts().OpenDocument(QUrl::fromLocalFile(target));
    }
    return true;
}

// Commands ------------------------------------------------------------------------------------------

TDataSet* TMainForm::FocusedDataSet() const { return TFieldLink::DataSetOf(QApplication::focusWidget()); }

void TMainForm::EnsureEditing(QWidget* control) {
    TDataSet* dataSet = TFieldLink::DataSetOf(control);
    if (!dataSet || dataSet->State() != TDataSetState::dsBrowse) return;
    // Entering edit state reloads bound controls; keep the user's selection.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        const QTextCursor cursor = edit->textCursor();
        dataSet->Edit();
        edit->setTextCursor(cursor);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        const int start = line->selectionStart();
        const int length = line->selectionLength();
        const int pos = line->cursorPosition();
        dataSet->Edit();
        if (start >= 0) line->setSelection(start, length);
        else line->setCursorPosition(pos);
    } else {
        dataSet->Edit();
    }
}

void TMainForm::InsertAtCursor(const QString& text) {
    QWidget* control = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control); edit && !edit->isReadOnly()) {
        EnsureEditing(edit);
        edit->insertPlainText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(control); line && !line->isReadOnly()) {
        EnsureEditing(line);
        line->insert(text);
        emit line->textEdited(line->text());
    }
}

void TMainForm::SetFilter(QAction* action) {
    TDataSet* items = FDm.QryEditItem;
    const auto column = [items](const char* name) { return items->FindField(name); };
    // A value the cache does not have never passes.
    if (action == ActionFilterShowAll) {
        items->SetFilter(nullptr);
    } else if (action == ActionFilterShowDated) {
        const int f = column("DATA_DATETIME");
        items->SetFilter([f](const TDataSet& ds, int row) { return f >= 0 && !ds.CacheValue(row, f).isNull(); });
    } else {
        const int f = column(action == ActionFilterShowLinked ? "DATA_URL" : "DATA_FILE");
        items->SetFilter([f](const TDataSet& ds, int row) {
            const QVariant v = f >= 0 ? ds.CacheValue(row, f) : QVariant();
            return !v.isNull() && !v.toByteArray().isEmpty();
        });
    }
}

void TMainForm::RunDataSetAction(QAction* action) {
    TDataSet* ds = FocusedDataSet();
    if (!ds) return;
    try {
        if (action == DataSetFirst2) ds->First();
        else if (action == DataSetPrior2) ds->Prior();
        else if (action == DataSetNext2) ds->Next();
        else if (action == DataSetLast2) ds->Last();
        else if (action == DataSetInsert2) ds->Append();
        else if (action == DataSetDelete2) ds->Delete();
        else if (action == DataSetEdit2) ds->Edit();
        else if (action == DataSetPost2) ds->Post();
        else if (action == DataSetCancel2) ds->Cancel();
        else if (action == DataSetRefresh2) {
            if (ds->CheckBrowseMode()) {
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
    FilterMenu->menuAction()->setVisible(owner == GridItems || owner == GridItems->viewport());
    UpdateActions();
}

void TMainForm::UpdateActions() {
    const bool idle = !FBuildRunning;
    actBuild->setEnabled(idle);
    actPreview->setEnabled(idle);

    TDataSet* ds = FocusedDataSet();
    const bool active = ds && ds->Active();
    const bool editing = active && ds->Editing();
    const int row = active ? ds->RecNo() : -1;
    const int count = active ? ds->RecordCount() : 0;
    DataSetFirst2->setEnabled(active && row > 0);
    DataSetPrior2->setEnabled(active && row > 0);
    DataSetNext2->setEnabled(active && row >= 0 && row < count - 1);
    DataSetLast2->setEnabled(active && row >= 0 && row < count - 1);
    DataSetInsert2->setEnabled(ds && ds->CanModify());
    DataSetDelete2->setEnabled(ds && ds->CanModify() && count > 0);
    DataSetEdit2->setEnabled(ds && ds->CanModify() && count > 0 && !editing);
    DataSetPost2->setEnabled(editing && ds->Writable());
    DataSetCancel2->setEnabled(editing);
    DataSetRefresh2->setEnabled(active && ds->Writable());

    QWidget* w = QApplication::focusWidget();
    const auto* line = qobject_cast<QLineEdit*>(w);
    const auto* text = qobject_cast<QPlainTextEdit*>(w);
    const auto* grid = qobject_cast<QTableView*>(w);
    const bool textControl = line || text;
    const bool readOnly = (line && line->isReadOnly()) || (text && text->isReadOnly());
    EditCopy1->setEnabled(textControl || (grid && grid->currentIndex().isValid()));
    EditCut1->setEnabled(textControl && !readOnly);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    EditPaste1->setEnabled(textControl && !readOnly && clip && clip->hasText());
    actInsertTimestamp->setEnabled(textControl && !readOnly);
    actInsertTimestampUTC->setEnabled(textControl && !readOnly);
}

}  // namespace kl
