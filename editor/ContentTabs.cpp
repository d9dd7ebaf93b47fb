/*
 * Builds the main window's tabbed content: one tab per edited table, each a grid over one of the
 * data module's lists above a lower tab widget whose editors are tied to fields of the same list
 * by link objects. CreateTabs calls the per-table builders in its table's order, and each builder
 * stores its grid and lower tab widget in TMainForm fields (FLowerTabs 0 to 5, plus 6 for the item
 * references) that other window code uses. Widgets are made without parents and come to belong to
 * the layout, splitter or tab widget they are added to. Every code editor shares one HTML popup
 * menu, made by the first CodeEditor call.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <initializer_list>

#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/UploadTab.h"
#include "editor/views/DbRichEdit.h"
#include "editor/views/FieldBinding.h"
#include "editor/views/GridDelegate.h"
#include "editor/views/GridHelper.h"
#include "editor/views/HtmlAids.h"

namespace kl {
namespace {

// Same text for hover and status bar, so the hint shows whichever way the user finds it.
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
    // The combo lists QryPageLookup's PAGE_NAME values and writes the chosen PAGE_ID into
    // FK_PAGE_ID; clearWithCtrlC is false for the project's home page and true for a collection's.
    new TLookupComboLink(dataSet, "FK_PAGE_ID", picker, dm.QryPageLookup(), "PAGE_ID", "PAGE_NAME", clearWithCtrlC);
    return picker;
}

// A tool bar of `actions` (shown as text) above `content`.
QWidget* ToolBarOver(std::initializer_list<QAction*> actions, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    // No margins, so the bar sits flush; the content's stretch of 1 gives it all height the bar
    // does not need.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* action : actions) bar->addAction(action);
    layout->addWidget(bar);
    layout->addWidget(content, 1);
    return box;
}

}  // namespace

// Returns the splitter for the tab, and hands the new grid and lower tab widget back through the
// reference arguments so the caller can keep them and add detail tabs.
QWidget* TMainForm::GridPage(QTableView*& grid, TDataSet* dataSet, QTabWidget*& lower) {
    auto* splitter = new QSplitter(Qt::Vertical);
    grid = new QTableView;
    StyleGrid(grid);
    BindGrid(grid, dataSet, [this](const QString& text) { ShowError(text); });
    // CreateItemsTab replaces this delegate with FItemsDelegate.
    grid->setItemDelegate(new TGridDelegate(grid));
    // A click on a column title sorts by it; the statement's order until then.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    grid->setMinimumHeight(80);
    grid->horizontalHeader()->setStretchLastSection(true);
    lower = new QTabWidget;
    splitter->addWidget(grid);
    splitter->addWidget(lower);
    splitter->setHandleWidth(10);
    splitter->setChildrenCollapsible(true);
    // The grid starts 228 pixels high and the detail tabs 400; the stretch factor sends any extra
    // height to the detail tabs.
    splitter->setSizes({228, 400});
    splitter->setStretchFactor(1, 1);
    return splitter;
}

// Monospace, unwrapped and with both scroll bars always shown, suited to editing HTML source; the
// text is bound to `field` of `dataSet`.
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
    // Made once and attached to each later editor; its callbacks reach back into the window to
    // start editing the control's row and to pick a color.
    if (!FHtmlMenu) {
        FHtmlMenu = new THtmlPopupMenu(this);
        FHtmlMenu->EnsureEditing = [this](QWidget* control) { EnsureEditing(control); };
        FHtmlMenu->ChooseColor = [this]() -> std::optional<QColor> {
            const QColor color = QColorDialog::getColor(Qt::black, this, tr("Insert Color Code"));
            // A cancelled dialog gives an invalid color, reported as no color so nothing is
            // inserted.
            return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
        };
    }
    FHtmlMenu->Attach(edit);
    return edit;
}

QWidget* TMainForm::CreateProjectsTab() {
    // Index 0 of FLowerTabs belongs to the projects tab; each later tab takes the next index.
    QWidget* page = GridPage(FGridProjects, FDm.QryEditProject(), FLowerTabs[0]);
    auto* props = new QWidget;
    auto* layout = new QVBoxLayout(props);
    auto* group = new QGroupBox(tr("Web Pages"));
    auto* form = new QFormLayout(group);
    form->addRow(tr("Home page"), PagePicker(FDm, FDm.QryEditProject(), QStringLiteral("HomePagePicker"),
                                             tr("This page will be opened automatically in preview mode"), false));
    layout->addWidget(group);
    layout->addStretch();
    FLowerTabs[0]->addTab(props, tr("Project Properties"));
    return page;
}

QWidget* TMainForm::CreatePagesTab() {
    QWidget* page = GridPage(FGridPages, FDm.QryEditPage(), FLowerTabs[1]);
    // The page body is a plain editor: no CodeEditor font and no HTML popup menu.
    auto* body = new QPlainTextEdit;
    body->setLineWrapMode(QPlainTextEdit::NoWrap);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    new TTextEditLink(FDm.QryEditPage(), "PAGE_BODY", body);
    FLowerTabs[1]->addTab(body, tr("Page Code"));

    auto* props = new QWidget;
    auto* layout = new QVBoxLayout(props);
    auto* group = new QGroupBox(tr("HTML Header (META tags)"));
    auto* form = new QFormLayout(group);
    auto* keywords = new QLineEdit;
    keywords->setObjectName(QStringLiteral("PAGE_KEYWORDS"));
    // Each hint is the META tag the field's text ends up in.
    SetHint(keywords, QStringLiteral("<meta name=\"keywords\" content=\"[word list]\">"));
    new TLineEditLink(FDm.QryEditPage(), "PAGE_KEYWORDS", keywords);
    auto* description = new QLineEdit;
    description->setObjectName(QStringLiteral("PAGE_ABSTRACT"));
    SetHint(description, QStringLiteral("<meta name=\"description\" content=\"your page description\">"));
    new TLineEditLink(FDm.QryEditPage(), "PAGE_ABSTRACT", description);
    auto* additional = new QPlainTextEdit;
    new TTextEditLink(FDm.QryEditPage(), "PAGE_HEADTAGS", additional);
    auto* additionalLabel = new QLabel(tr("Additional"));
    // The hint sits on the label, so the editor itself has none.
    SetHint(additionalLabel, tr("Additional META Tags"));
    form->addRow(tr("Keywords"), keywords);
    form->addRow(tr("Description"), description);
    form->addRow(additionalLabel, additional);
    layout->addWidget(group);
    FLowerTabs[1]->addTab(props, tr("Page Properties"));
    return page;
}

QWidget* TMainForm::CreateCollectionsTab() {
    QWidget* page = GridPage(FGridCollections, FDm.QryEditCollection(), FLowerTabs[2]);

    // Collection Items: the collection's items, and below them the links of the selected one.
    auto* split = new QSplitter(Qt::Vertical);
    // No model is attached here; a double-click on a row runs the same action as the tool bar's
    // Add Item Links button.
    FGridCollectionItems = new QTableView;
    StyleGrid(FGridCollectionItems);
    connect(FGridCollectionItems, &QAbstractItemView::doubleClicked, FActionAddItemLinks, &QAction::trigger);
    split->addWidget(FGridCollectionItems);
    FLowerTabs[6] = new QTabWidget;
    // The references pane's tabs sit below it, unlike the other lower tab widgets.
    FLowerTabs[6]->setTabPosition(QTabWidget::South);
    auto* refs = new QWidget;
    auto* refsLayout = new QVBoxLayout(refs);
    refsLayout->addWidget(new QLabel(tr(
        "The selected  collection item (above) is linked to these collection items (double-click to remove a link)")));
    FGridItemLinks = new QTableView;
    StyleGrid(FGridItemLinks);
    refsLayout->addWidget(FGridItemLinks);
    FLowerTabs[6]->addTab(refs, tr("References"));
    split->addWidget(FLowerTabs[6]);
    FLowerTabs[2]->addTab(ToolBarOver({FActionManageItems, FActionAddItemLinks}, split), tr("Collection Items"));

    FGridCollectionTemplates = new QTableView;
    StyleGrid(FGridCollectionTemplates);
    // The tab's button has its own access key ("&Manage"), the menu entry
    // keeps "M&anage": a stand-in action follows the real one, so renaming
    // the shared action does not change the menu.
    auto* manageTemplates = new QAction(tr("&Manage Collection Templates ..."), this);
    // Tips and enabled state are copied once and the enabled state then follows the shared action;
    // later changes of its tips are not followed.
    manageTemplates->setStatusTip(FActionManageCollectionTemplates->statusTip());
    manageTemplates->setToolTip(FActionManageCollectionTemplates->toolTip());
    manageTemplates->setEnabled(FActionManageCollectionTemplates->isEnabled());
    connect(FActionManageCollectionTemplates, &QAction::enabledChanged, manageTemplates, &QAction::setEnabled);
    // Triggering the tab's action runs the shared action, so both do the same work.
    connect(manageTemplates, &QAction::triggered, FActionManageCollectionTemplates, &QAction::trigger);
    FLowerTabs[2]->addTab(ToolBarOver({manageTemplates}, FGridCollectionTemplates), tr("Collection Templates"));

    auto* props = new QWidget;
    auto* layout = new QVBoxLayout(props);
    auto* sortBy = new QGroupBox(tr("sort by"));
    SetHint(sortBy, tr("choose the sort field for this collection"));
    auto* sortLayout = new QHBoxLayout(sortBy);
    auto* sortGroup = new QButtonGroup(sortBy);
    // The button ids 0, 1 and 2 are the values stored in COLLECTION_SORTBY; a new collection gets
    // 0, Sequence.
    const QString sortNames[] = {tr("Sequence"), tr("Name"), tr("Date")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(sortNames[i]);
        sortGroup->addButton(radio, i);
        sortLayout->addWidget(radio);
    }
    new TRadioGroupLink(FDm.QryEditCollection(), "COLLECTION_SORTBY", sortGroup, sortBy);
    auto* descending = new QCheckBox(tr("descending"));
    SetHint(descending, tr("sort collection items in descending order"));
    new TCheckBoxLink(FDm.QryEditCollection(), "COLLECTION_SORTDESC", descending);
    layout->addWidget(sortBy);
    layout->addWidget(descending);
    layout->addWidget(new QLabel(tr("Collection home page")));
    // Here Ctrl+C clears the picker, so a collection can be left without a home page.
    layout->addWidget(PagePicker(FDm, FDm.QryEditCollection(), QStringLiteral("CollectionHomePagePicker"),
                                 tr("Collection home page"), true));
    layout->addStretch();
    FLowerTabs[2]->addTab(props, tr("Collection Properties"));
    return page;
}

QWidget* TMainForm::CreateItemsTab() {
    QWidget* page = GridPage(FGridItems, FDm.QryEditItem(), FLowerTabs[3]);
    // The item grid uses its own delegate and columns at least 200 pixels wide.
    FGridItems->setItemDelegate(FItemsDelegate);
    FGridItems->horizontalHeader()->setMinimumSectionSize(200);
    FGridItems->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup is prepared for this grid before it shows; the position comes in viewport
    // coordinates, hence the viewport's mapping.
    connect(FGridItems, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PrepareGridPopup(FGridItems);
        FPopGrid->popup(FGridItems->viewport()->mapToGlobal(pos));
    });

    // The item text: rich text with the style bar and the rich-text menu.
    FItemText = new TKWJclDbRichEdit(FDm.QryEditItem(), "DATA_TEXT");
    FItemText->SetStylesFile(QString::fromStdString(FDm.Options().ProgramFolder.string()),
                             QStringLiteral("Styles.ini"));
    FItemText->ShowError = [this](const QString& text) { ShowError(text); };
    FItemText->AskYesNo = [this](const QString& text) {
        // With no question prompt installed the answer is no.
        return FDm.Prompts().AskYesNo && FDm.Prompts().AskYesNo(text);
    };
    // Status messages stay for 20 seconds.
    FItemText->ShowStatus = [this](const QString& text) { statusBar()->showMessage(text, 20000); };
    FLowerTabs[3]->addTab(FItemText, tr("Web Item Text"));

    FGridItemCollections = new QTableView;
    StyleGrid(FGridItemCollections);
    FLowerTabs[3]->addTab(ToolBarOver({FActionManageItemCollections}, FGridItemCollections),
                          tr("Web Item Collections"));
    return page;
}

QWidget* TMainForm::CreateTemplatesTab() {
    QWidget* page = GridPage(FGridTemplates, FDm.QryEditTemplate(), FLowerTabs[4]);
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
        // Captions and hints go through tr as the strings are used.
        layout->addWidget(new QLabel(tr(pane.Caption)));
        layout->addWidget(CodeEditor(FDm.QryEditTemplate(), pane.Field, tr(pane.Hint)), 1);
        panes->addWidget(box);
    }
    // Header and footer start at 256 pixels and the body at 400; extra width goes to the body.
    panes->setSizes({256, 400, 256});
    panes->setStretchFactor(1, 1);
    FLowerTabs[4]->addTab(panes, tr("Template Definition"));
    return page;
}

QWidget* TMainForm::CreateSnippetsTab() {
    QWidget* page = GridPage(FGridSnippets, FDm.QryEditSnippet(), FLowerTabs[5]);
    FLowerTabs[5]->addTab(CodeEditor(FDm.QryEditSnippet(), "SNIPPET_TEXT", tr("Web Snippet HTML code")),
                          tr("Snippet Text"));
    return page;
}

QWidget* TMainForm::CreateUploadTab() {
    FUpload = new TUploadTab(FDm, *this);
    // FUploadTab and FUpload are the same widget; the refresh callback forwards to it.
    FUploadTab = FUpload;
    OnRefreshUploadList = [this] { FUpload->RefreshUploadList(); };
    return FUploadTab;
}

void TMainForm::CreateTabs() {
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 10, 0, 0);  // the spacer under the tool bar
    FMainTabs = new QTabWidget;
    FMainTabs->setObjectName(QStringLiteral("MainTabs"));
    FMainTabs->setIconSize(QSize(24, 24));
    FMainTabs->setUsesScrollButtons(true);
    FMainTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FMainTabs, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PrepareGridPopup(FMainTabs);
        // A tab widget is a plain widget, so the position maps from the widget itself, not from a
        // viewport.
        FPopGrid->popup(FMainTabs->mapToGlobal(pos));
    });
    // The Create calls run in the order listed, which is also the order of the tabs and of the
    // FLowerTabs indices.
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
        const int index = FMainTabs->addTab(tab.Page, style()->standardIcon(tab.Icon), tr(tab.Caption));
        // An empty hint (Web Items, Upload) leaves the tab without tooltip and status tip.
        if (*tab.Hint) {
            FMainTabs->setTabToolTip(index, tr(tab.Hint));
            tab.Page->setStatusTip(tr(tab.Hint));
        }
    }
    layout->addWidget(FMainTabs);
    setCentralWidget(central);
}

}  // namespace kl
