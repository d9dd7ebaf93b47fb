#include "editor/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <initializer_list>

#include "editor/dialogs/DesktopAlert.h"
#include "editor/dialogs/Prompts.h"
#include "editor/views/FieldBinding.h"
#include "editor/views/GridDelegate.h"
#include "editor/views/GridHelper.h"
#include "editor/views/TableView.h"
#include "editor/dialogs/TipsWindow.h"
#include "editor/DataModule.h"
#include "editor/dialogs/SplashForm.h"

namespace kl {
namespace {

const QString kCaption = QStringLiteral("KestLoomz 1.5.22");
const QString kHomePage = QStringLiteral("https://kestware.example/");
const QString kContact = QStringLiteral("info@kestware.example");
constexpr qsizetype kKeptOutput = 64 * 1024;
constexpr int kShownOutputLines = 15;

QStringList Tips() {
    return {
        QObject::tr("KestLoomz uses the free FTP client component KWVisualFTP by kestware"),
        QObject::tr("Use \"%imagename.ext%\" to embed images automatically if the image file is in the images "
                    "subfolder of the project directory"),
        QObject::tr("Display of Web Items can be filtered using the context menu. Filtering is also available in "
                    "the items menu"),
    };
}

void AppendCapped(QString& text, const QByteArray& more) {
    text += QString::fromLocal8Bit(more);
    if (text.size() > kKeptOutput) text = text.right(kKeptOutput);
}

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

void SetHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// A picker of one of the project's pages, stored in `dataSet`'s FK_PAGE_ID.
QComboBox* PagePicker(Tdm1& dm, TDataSet* dataSet, const QString& name, const QString& hint, bool clearWithCtrlC) {
    auto* picker = new QComboBox;
    picker->setObjectName(name);
    picker->setMinimumWidth(240);
    SetHint(picker, hint);
    new TLookupComboLink(dataSet, "FK_PAGE_ID", picker, dm.QryPageLookup, "PAGE_ID", "PAGE_NAME", clearWithCtrlC);
    return picker;
}

// A tool bar of `actions` (shown as text) above `content`.
QWidget* ToolBarOver(std::initializer_list<QAction*> actions, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* action : actions) bar->addAction(action);
    layout->addWidget(bar);
    layout->addWidget(content, 1);
    return box;
}

}  // namespace

TMainForm::TMainForm(Tdm1& dm, QWidget* parent) : QMainWindow(parent), FDm(dm) {
    // FormCreate
    QApplication::setApplicationName(QStringLiteral("KestLoomz"));
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("MainForm"));
    resize(920, 625);
    setMinimumSize(640, 480);
    FAlert = new TDesktopAlert(this);
    ItemsDelegate = new TGridDelegate(this);
    ItemsDelegate->ChooseFile = [this] { return FDm.Prompts().ChooseFile ? FDm.Prompts().ChooseFile() : QString(); };

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateTabs();
    statusBar()->showMessage(QString());
    MainTabs->hide();  // until the first project's lists are loaded

    FTips = new TTipsWindow(Tips(), this);

    connect(qApp, &QApplication::focusChanged, this, &TMainForm::UpdateActions);
    for (TDataSet* list : FDm.EditLists()) {
        connect(list, &TDataSet::StateChanged, this, &TMainForm::UpdateActions);
        connect(list, &TDataSet::CurrentChanged, this, &TMainForm::UpdateActions);
    }
    connect(FDm.QryEditProject, &TDataSet::CurrentChanged, this, &TMainForm::ScheduleIdleCheck);
    connect(FDm.QryEditProject, &QAbstractItemModel::modelReset, this, &TMainForm::ScheduleIdleCheck);
    connect(&FDm, &Tdm1::AvailabilityChanged, this, [this] {
        ScheduleIdleCheck();
        UpdateActions();
    });
    UpdateActions();
}

TMainForm::~TMainForm() {
    // The widgets going away change the focus; nothing may call back into
    // a half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
    for (TDataSet* list : FDm.EditLists()) disconnect(list, nullptr, this, nullptr);
    disconnect(&FDm, nullptr, this, nullptr);
}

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

// Tabs ----------------------------------------------------------------------------------------

QWidget* TMainForm::GridPage(QTableView*& grid, TDataSet* dataSet, QTabWidget*& lower) {
    auto* splitter = new QSplitter(Qt::Vertical);
    grid = new QTableView;
    StyleGrid(grid);
    BindGrid(grid, dataSet);
    grid->setMinimumHeight(80);
    grid->horizontalHeader()->setStretchLastSection(true);
    lower = new QTabWidget;
    splitter->addWidget(grid);
    splitter->addWidget(lower);
    splitter->setHandleWidth(10);
    splitter->setChildrenCollapsible(true);
    splitter->setSizes({228, 400});
    splitter->setStretchFactor(1, 1);
    return splitter;
}

QPlainTextEdit* TMainForm::CodeEditor(TDataSet* dataSet, const char* field, const QString& hint) {
    auto* edit = new QPlainTextEdit;
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    edit->setFont(font);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetHint(edit, hint);
    new TTextEditLink(dataSet, field, edit);
    return edit;
}

QWidget* TMainForm::CreateProjectsTab() {
    QWidget* page = GridPage(GridProjects, FDm.QryEditProject, LowerTabs[0]);
    auto* props = new QWidget;
    auto* layout = new QVBoxLayout(props);
    auto* group = new QGroupBox(tr("Web Pages"));
    auto* form = new QFormLayout(group);
    form->addRow(tr("Home page"), PagePicker(FDm, FDm.QryEditProject, QStringLiteral("HomePagePicker"),
                                             tr("This page will be opened automatically in preview mode"), false));
    layout->addWidget(group);
    layout->addStretch();
    LowerTabs[0]->addTab(props, tr("Project Properties"));
    return page;
}

QWidget* TMainForm::CreatePagesTab() {
    QWidget* page = GridPage(GridPages, FDm.QryEditPage, LowerTabs[1]);
    auto* body = new QPlainTextEdit;
    body->setLineWrapMode(QPlainTextEdit::NoWrap);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    new TTextEditLink(FDm.QryEditPage, "PAGE_BODY", body);
    LowerTabs[1]->addTab(body, tr("Page Code"));

    auto* props = new QWidget;
    auto* layout = new QVBoxLayout(props);
    auto* group = new QGroupBox(tr("HTML Header (META tags)"));
    auto* form = new QFormLayout(group);
    auto* keywords = new QLineEdit;
    SetHint(keywords, QStringLiteral("<meta name=\"keywords\" content=\"[word list]\">"));
    new TLineEditLink(FDm.QryEditPage, "PAGE_KEYWORDS", keywords);
    auto* description = new QLineEdit;
    SetHint(description, QStringLiteral("<meta name=\"description\" content=\"your page description\">"));
    new TLineEditLink(FDm.QryEditPage, "PAGE_ABSTRACT", description);
    auto* additional = new QPlainTextEdit;
    new TTextEditLink(FDm.QryEditPage, "PAGE_HEADTAGS", additional);
    auto* additionalLabel = new QLabel(tr("Additional"));
    SetHint(additionalLabel, tr("Additional META Tags"));
    form->addRow(tr("Keywords"), keywords);
    form->addRow(tr("Description"), description);
    form->addRow(additionalLabel, additional);
    layout->addWidget(group);
    LowerTabs[1]->addTab(props, tr("Page Properties"));
    return page;
}

QWidget* TMainForm::CreateCollectionsTab() {
    QWidget* page = GridPage(GridCollections, FDm.QryEditCollection, LowerTabs[2]);

    // Collection Items: the collection's items, and below them the links of the selected one.
    auto* split = new QSplitter(Qt::Vertical);
    GridCollectionItems = new QTableView;
    StyleGrid(GridCollectionItems);
    connect(GridCollectionItems, &QAbstractItemView::doubleClicked, ActionAddItemLinks, &QAction::trigger);
    split->addWidget(GridCollectionItems);
    LowerTabs[6] = new QTabWidget;
    LowerTabs[6]->setTabPosition(QTabWidget::South);
    auto* refs = new QWidget;
    auto* refsLayout = new QVBoxLayout(refs);
    refsLayout->addWidget(new QLabel(
        tr("The selected  collection item (above) is linked to these collection items (double-click to remove a link)")));
    GridItemLinks = new QTableView;
    StyleGrid(GridItemLinks);
    refsLayout->addWidget(GridItemLinks);
    LowerTabs[6]->addTab(refs, tr("References"));
    split->addWidget(LowerTabs[6]);
    LowerTabs[2]->addTab(ToolBarOver({ActionManageItems, ActionAddItemLinks}, split), tr("Collection Items"));

    GridCollectionTemplates = new QTableView;
    StyleGrid(GridCollectionTemplates);
    // The tab's button has its own access key ("&Manage"), the menu entry
    // keeps "M&anage": a stand-in action follows the real one, so renaming
    // the shared action does not change the menu.
    auto* manageTemplates = new QAction(tr("&Manage Collection Templates ..."), this);
    manageTemplates->setStatusTip(ActionManageCollectionTemplates->statusTip());
    manageTemplates->setToolTip(ActionManageCollectionTemplates->toolTip());
    manageTemplates->setEnabled(ActionManageCollectionTemplates->isEnabled());
    connect(ActionManageCollectionTemplates, &QAction::enabledChanged, manageTemplates, &QAction::setEnabled);
    connect(manageTemplates, &QAction::triggered, ActionManageCollectionTemplates, &QAction::trigger);
    LowerTabs[2]->addTab(ToolBarOver({manageTemplates}, GridCollectionTemplates),
                         tr("Collection Templates"));

    auto* props = new QWidget;
    auto* layout = new QVBoxLayout(props);
    auto* sortBy = new QGroupBox(tr("sort by"));
    SetHint(sortBy, tr("choose the sort field for this collection"));
    auto* sortLayout = new QHBoxLayout(sortBy);
    auto* sortGroup = new QButtonGroup(sortBy);
    const QString sortNames[] = {tr("Sequence"), tr("Name"), tr("Date")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(sortNames[i]);
        sortGroup->addButton(radio, i);
        sortLayout->addWidget(radio);
    }
    new TRadioGroupLink(FDm.QryEditCollection, "COLLECTION_SORTBY", sortGroup, sortBy);
    auto* descending = new QCheckBox(tr("descending"));
    SetHint(descending, tr("sort collection items in descending order"));
    new TCheckBoxLink(FDm.QryEditCollection, "COLLECTION_SORTDESC", descending);
    layout->addWidget(sortBy);
    layout->addWidget(descending);
    layout->addWidget(new QLabel(tr("Collection home page")));
    layout->addWidget(PagePicker(FDm, FDm.QryEditCollection, QStringLiteral("CollectionHomePagePicker"),
                                 tr("Collection home page"), true));
    layout->addStretch();
    LowerTabs[2]->addTab(props, tr("Collection Properties"));
    return page;
}

QWidget* TMainForm::CreateItemsTab() {
    QWidget* page = GridPage(GridItems, FDm.QryEditItem, LowerTabs[3]);
    GridItems->setItemDelegate(ItemsDelegate);
    GridItems->horizontalHeader()->setMinimumSectionSize(200);
    GridItems->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridItems, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PrepareGridPopup(GridItems);
        popGrid->popup(GridItems->viewport()->mapToGlobal(pos));
    });

    // Rich text is shown read-only until it can be edited as rich text, so
    // it is never saved back as plain text.
    auto* textPage = new QWidget;
    auto* textLayout = new QVBoxLayout(textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    auto* rtfNote = new QLabel(tr("This text is rich text (RTF). It is shown as stored and cannot be changed here."));
    rtfNote->setObjectName(QStringLiteral("ItemTextNote"));
    textLayout->addWidget(rtfNote);
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("ItemText"));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textLayout->addWidget(text, 1);
    new TTextEditLink(FDm.QryEditItem, "DATA_TEXT", text, true);
    const auto showNote = [this, rtfNote] {
        rtfNote->setVisible(FDm.QryEditItem->Value("DATA_TEXT").toByteArray().startsWith('{'));
    };
    connect(FDm.QryEditItem, &TDataSet::CurrentChanged, rtfNote, showNote);
    connect(FDm.QryEditItem, &QAbstractItemModel::modelReset, rtfNote, showNote);
    showNote();
    LowerTabs[3]->addTab(textPage, tr("Web Item Text"));

    GridItemCollections = new QTableView;
    StyleGrid(GridItemCollections);
    LowerTabs[3]->addTab(ToolBarOver({ActionManageItemCollections}, GridItemCollections), tr("Web Item Collections"));
    return page;
}

QWidget* TMainForm::CreateTemplatesTab() {
    QWidget* page = GridPage(GridTemplates, FDm.QryEditTemplate, LowerTabs[4]);
    auto* panes = new QSplitter(Qt::Horizontal);
    const struct {
        const char* Caption;
        const char* Field;
        const char* Hint;
    } kPanes[] = {
        {"Header", "TEMPLATE_HEADER", "Web Template header HTML"},
        {"Body", "TEMPLATE_BODY", "Web Template body HTML"},
        {"Footer", "TEMPLATE_FOOTER", "Web Template footer HTML"},
    };
    for (const auto& pane : kPanes) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(tr(pane.Caption)));
        layout->addWidget(CodeEditor(FDm.QryEditTemplate, pane.Field, tr(pane.Hint)), 1);
        panes->addWidget(box);
    }
    panes->setSizes({256, 400, 256});
    panes->setStretchFactor(1, 1);
    LowerTabs[4]->addTab(panes, tr("Template Definition"));
    return page;
}

QWidget* TMainForm::CreateSnippetsTab() {
    QWidget* page = GridPage(GridSnippets, FDm.QryEditSnippet, LowerTabs[5]);
    LowerTabs[5]->addTab(CodeEditor(FDm.QryEditSnippet, "SNIPPET_TEXT", tr("Web Snippet HTML code")), tr("Snippet Text"));
    return page;
}

QWidget* TMainForm::CreateUploadTab() {
    UploadTab = new QWidget;
    auto* layout = new QVBoxLayout(UploadTab);
    auto* label = new QLabel(tr("The files of the project's output folder that changed since the last upload "
                                "will be listed here."));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch();
    return UploadTab;
}

void TMainForm::CreateTabs() {
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 10, 0, 0);  // the spacer under the tool bar
    MainTabs = new QTabWidget;
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    MainTabs->setIconSize(QSize(24, 24));
    MainTabs->setUsesScrollButtons(true);
    MainTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MainTabs, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PrepareGridPopup(MainTabs);
        popGrid->popup(MainTabs->mapToGlobal(pos));
    });
    const struct {
        QWidget* Page;
        const char* Caption;
        const char* Hint;
        QStyle::StandardPixmap Icon;
    } kTabs[] = {
        {CreateProjectsTab(), "Web Projects", "Web Projects contain Web Pages.", QStyle::SP_DirHomeIcon},
        {CreatePagesTab(), "Web Pages", "Web Pages contain Web Collections.", QStyle::SP_FileIcon},
        {CreateCollectionsTab(), "Web Collections", "Web Collections contain Web Items.", QStyle::SP_DirIcon},
        {CreateItemsTab(), "Web Items", "", QStyle::SP_FileDialogDetailedView},
        {CreateTemplatesTab(), "Web Templates", "Web Templates have header, body and footer code.",
         QStyle::SP_FileDialogListView},
        {CreateSnippetsTab(), "Web Snippets", "Web Snippets are HTML fragments which can be used everywhere.",
         QStyle::SP_FileLinkIcon},
        {CreateUploadTab(), "Upload", "", QStyle::SP_ArrowUp},
    };
    for (const auto& tab : kTabs) {
        const int index = MainTabs->addTab(tab.Page, style()->standardIcon(tab.Icon), tr(tab.Caption));
        if (*tab.Hint) {
            MainTabs->setTabToolTip(index, tr(tab.Hint));
            tab.Page->setStatusTip(tr(tab.Hint));
        }
    }
    layout->addWidget(MainTabs);
    setCentralWidget(central);
}

// Start and idle --------------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TMainForm::FormShow() {
    MainTabs->setCurrentIndex(0);
    for (QTabWidget* lower : LowerTabs) lower->setCurrentIndex(0);
    FDm.OpenProjectList(-1);
    FDm.SetupCollectionItemsView(GridCollectionItems);
    FDm.ItemCollectionsView = std::make_shared<TTableView>(
        FDm.NewNamedQuery("ItemColls", std::string(PreparedStatements[1])), GridItemCollections);
    FDm.ItemCollectionsView->Init();
    FDm.SetupItemLinksView(GridItemLinks);
    FDm.CollectionTemplatesView = std::make_shared<TTableView>(
        FDm.NewNamedQuery("CollTemp", std::string(PreparedStatements[4])), GridCollectionTemplates);
    FDm.CollectionTemplatesView->Init();
    GridProjects->setFocus();  // the dataset actions apply to it at once
    if (ShowTipsOnShow) FTips->show();
    ScheduleIdleCheck();
}

void TMainForm::ScheduleIdleCheck() {
    if (FIdleScheduled) return;
    FIdleScheduled = true;
    QTimer::singleShot(0, this, [this] {
        FIdleScheduled = false;
        IdleCheck();
    });
}

void TMainForm::IdleCheck() {
    if (!FDm.IsConnected() || !FDm.DatabaseAvailable()) return;
    const int32_t id = FDm.CurrentProjectId();
    if (id == -1) {
        // The last project is gone: its content must not stay editable.
        if (FRememberedProjectId != -1) {
            FDm.CloseProjectDetails();
            FRememberedProjectId = -1;
        }
        return;
    }
    if (id == FRememberedProjectId) return;
    FRememberedProjectId = id;
    try {
        FDm.OpenProjectDetails(id);
    } catch (const std::exception& e) {
        ShowError(tr("An exception occured:") + QLatin1Char('\n') + QString::fromLocal8Bit(e.what()));
        return;
    }
    for (QTableView* grid : MainGrids()) PrepareGrid(grid);
    MainTabs->show();
    UpdateActions();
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
    const QString program =
        QDir(QString::fromStdString(FDm.Options().ProgramFolder.string())).filePath(QStringLiteral("LoomzBuilder"));
    QProcess process;
    process.setProgram(program);
    process.setArguments({QString::number(id), folder});
    process.setStandardInputFile(QProcess::nullDevice());
    connect(&process, &QProcess::readyReadStandardOutput, this,
            [&] { AppendCapped(FLastBuild.Output, process.readAllStandardOutput()); });
    connect(&process, &QProcess::readyReadStandardError, this,
            [&] { AppendCapped(FLastBuild.Errors, process.readAllStandardError()); });
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) loop.quit();
    });
    FStopRequested = false;
    FProcess = &process;
    process.start();
    // The window keeps working while the builder runs; its lists are read-only.
    if (process.state() != QProcess::NotRunning) loop.exec();
    FLastBuild.Started = process.error() != QProcess::FailedToStart;
    if (FLastBuild.Started) {
        process.waitForFinished(-1);
        AppendCapped(FLastBuild.Output, process.readAllStandardOutput());
        AppendCapped(FLastBuild.Errors, process.readAllStandardError());
        FLastBuild.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        FLastBuild.Succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    FProcess = nullptr;
    FBuildRunning = false;
    FLastBuild.Stopped = FStopRequested;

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
        ShowError(tr("The site builder could not be started:\n%1\n%2").arg(program, process.errorString()));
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

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FBuildRunning) {
        // A builder that never ends must not keep the window open for good.
        event->ignore();
        if (FProcess && !FStopRequested &&
            FDm.Prompts().AskYesNo(tr("The site is being built. Stop the builder and close KestLoomz?"))) {
            FStopRequested = true;
            FProcess->kill();
        }
        return;
    }
    // Nothing typed is lost: post it, or keep the window open.
    if (FDm.DatabaseAvailable() && !FDm.PostPendingEdits()) {
        event->ignore();
        return;
    }
    if (FTips) FTips->close();
    if (FAbout) FAbout->close();
    event->accept();
}

// Commands ------------------------------------------------------------------------------------------

void TMainForm::ShowError(const QString& text) const {
    if (FDm.Prompts().ShowError) FDm.Prompts().ShowError(text);
}

void TMainForm::ShowAbout() {
    if (!FAbout)
        FAbout = std::make_unique<TSplashForm>(QString::fromStdString(FDm.ClientLibrary()),
                                               QString::fromStdString(FDm.DriverLibrary()));
    FAbout->ShowVersion(kCaption);
}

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
