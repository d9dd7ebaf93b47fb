// TMainForm: the editor's main window. One tab per kind of project content
// (grid above, lower tabs with the long texts below), the program's actions
// in menu bar, tool bar and context menus, and the build/preview step that
// runs LoomzBuilder while the database is closed.
//
// Its methods are defined by job: MainWindow.cpp (construction, start,
// idle loading, closing), MainWindowActions.cpp (actions, menus, tool bar
// and what they run, the build among them) and ContentTabs.cpp (the content
// tabs with their grids and detail editors).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "editor/BuildRunner.h"

class QAction;
class QUrl;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;

namespace kl {

class TDataSet;
class TDesktopAlert;
class TGridDelegate;
class THtmlPopupMenu;
class TKWJclDbRichEdit;
class TSplashForm;
class TTipsWindow;
class TUploadTab;
class Tdm1;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `dm` must outlive the window.
    explicit TMainForm(Tdm1& dm, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Whether the tip-of-the-day window shows on first show (tests switch it off).
    void SetShowTipsOnShow(bool show) { FShowTipsOnShow = show; }
    // Refreshes the upload list after a build (the upload tab plugs in here).
    std::function<void()> OnRefreshUploadList;

    // Builds the current project with LoomzBuilder from the program folder;
    // with `preview` then opens the home page. Pending edits are posted
    // first; the database is closed while the builder runs and the window
    // keeps working with read-only lists. Returns true when the build
    // succeeded.
    bool RunBuild(bool preview);
    [[nodiscard]] bool BuildRunning() const { return FBuildRunning; }
    [[nodiscard]] const TBuildResult& LastBuild() const { return FLastBuild; }

    // Loads the current project's lists when the current project changed
    // (runs by itself whenever the event loop becomes idle after a change).
    void IdleCheck();
    // Puts the list bound to `control` into edit state, keeping its selection.
    void EnsureEditing(QWidget* control);
    // Replaces the selection of the focused text control with `text`.
    void InsertAtCursor(const QString& text);
    // The control the commands work on: the focused one, or, while a menu
    // has the keyboard, the one that had the focus before it opened.
    [[nodiscard]] QWidget* ActionTarget() const;
    // The list the dataset actions work on: the one bound to ActionTarget().
    [[nodiscard]] TDataSet* FocusedDataSet() const;
    // Builds the grid context menu as it opens on `owner` ("FiIter" only on the items grid).
    void PrepareGridPopup(QWidget* owner);

    // Widgets and actions (owned by the window) ---------------------------------------
    [[nodiscard]] QTabWidget* MainTabs() const { return FMainTabs; }
    // Lower tabs of projects, pages, collections, items, templates, snippets, references (0-6).
    [[nodiscard]] QTabWidget* LowerTabs(int index) const { return FLowerTabs[static_cast<std::size_t>(index)]; }
    [[nodiscard]] QTableView* GridProjects() const { return FGridProjects; }
    [[nodiscard]] QTableView* GridPages() const { return FGridPages; }
    [[nodiscard]] QTableView* GridCollections() const { return FGridCollections; }
    [[nodiscard]] QTableView* GridItems() const { return FGridItems; }
    [[nodiscard]] QTableView* GridTemplates() const { return FGridTemplates; }
    [[nodiscard]] QTableView* GridSnippets() const { return FGridSnippets; }
    [[nodiscard]] QTableView* GridCollectionItems() const { return FGridCollectionItems; }
    [[nodiscard]] QTableView* GridItemLinks() const { return FGridItemLinks; }
    [[nodiscard]] QTableView* GridCollectionTemplates() const { return FGridCollectionTemplates; }
    [[nodiscard]] QTableView* GridItemCollections() const { return FGridItemCollections; }
    [[nodiscard]] QWidget* UploadTab() const { return FUploadTab; }
    [[nodiscard]] TUploadTab* Upload() const { return FUpload; }                   // the same tab, with its workflow
    [[nodiscard]] QMenu* PopGrid() const { return FPopGrid; }                      // the grid context menu
    [[nodiscard]] QMenu* FilterMenu() const { return FFilterMenu; }                // its "FiIter" submenu
    [[nodiscard]] TGridDelegate* ItemsDelegate() const { return FItemsDelegate; }  // cell editors of the items grid
    // The HTML context menu of the template and snippet editors.
    [[nodiscard]] THtmlPopupMenu* HtmlMenu() const { return FHtmlMenu; }
    // The item text editor on "Web Item Text".
    [[nodiscard]] TKWJclDbRichEdit* ItemTextEditor() const { return FItemText; }
    // Actions, shared by menus, tool bar and context menus.
    [[nodiscard]] QAction* ActBuild() const { return FActBuild; }
    [[nodiscard]] QAction* ActPreview() const { return FActPreview; }
    [[nodiscard]] QAction* ActConnect() const { return FActConnect; }
    [[nodiscard]] QAction* ActUpload() const { return FActUpload; }
    [[nodiscard]] QAction* ActSettings() const { return FActSettings; }
    [[nodiscard]] QAction* ActQuit() const { return FActQuit; }
    [[nodiscard]] QAction* ActInsertTimestamp() const { return FActInsertTimestamp; }
    [[nodiscard]] QAction* ActInsertTimestampUTC() const { return FActInsertTimestampUTC; }
    [[nodiscard]] QAction* ActHome() const { return FActHome; }
    [[nodiscard]] QAction* Mail() const { return FMail; }
    [[nodiscard]] QAction* NewProject() const { return FNewProject; }
    [[nodiscard]] QAction* ActionAbout() const { return FActionAbout; }
    [[nodiscard]] QAction* ActionManageItems() const { return FActionManageItems; }
    [[nodiscard]] QAction* ActionManageCollectionTemplates() const { return FActionManageCollectionTemplates; }
    [[nodiscard]] QAction* ActionManageItemCollections() const { return FActionManageItemCollections; }
    [[nodiscard]] QAction* ActionAddItemLinks() const { return FActionAddItemLinks; }
    [[nodiscard]] QAction* ActionFilterShowAll() const { return FActionFilterShowAll; }
    [[nodiscard]] QAction* ActionFilterShowDated() const { return FActionFilterShowDated; }
    [[nodiscard]] QAction* ActionFilterShowLinked() const { return FActionFilterShowLinked; }
    [[nodiscard]] QAction* ActionFilterShowFiles() const { return FActionFilterShowFiles; }
    [[nodiscard]] QAction* EditCopy1() const { return FEditCopy1; }
    [[nodiscard]] QAction* EditCut1() const { return FEditCut1; }
    [[nodiscard]] QAction* EditPaste1() const { return FEditPaste1; }
    [[nodiscard]] QAction* DataSetFirst2() const { return FDataSetFirst2; }
    [[nodiscard]] QAction* DataSetPrior2() const { return FDataSetPrior2; }
    [[nodiscard]] QAction* DataSetNext2() const { return FDataSetNext2; }
    [[nodiscard]] QAction* DataSetLast2() const { return FDataSetLast2; }
    [[nodiscard]] QAction* DataSetInsert2() const { return FDataSetInsert2; }
    [[nodiscard]] QAction* DataSetDelete2() const { return FDataSetDelete2; }
    [[nodiscard]] QAction* DataSetEdit2() const { return FDataSetEdit2; }
    [[nodiscard]] QAction* DataSetPost2() const { return FDataSetPost2; }
    [[nodiscard]] QAction* DataSetCancel2() const { return FDataSetCancel2; }
    [[nodiscard]] QAction* DataSetRefresh2() const { return FDataSetRefresh2; }

    [[nodiscard]] TTipsWindow* TipsWindow() const { return FTips; }
    [[nodiscard]] TSplashForm* AboutBox() const { return FAbout.get(); }

public slots:
    void ShowAbout();
    // Updates which actions apply to the focused control.
    void UpdateActions();

protected:
    // Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp switch the main
    // tabs from any control of the window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // MainWindowActions.cpp
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void SetFilter(QAction* action);
    // Opens an address or file with the system's program for it; says so
    // when there is none.
    void OpenLink(const QUrl& url);
    // The caption with the current project's name.
    void UpdateCaption();
    void RunDataSetAction(QAction* action);

    // ContentTabs.cpp
    void CreateTabs();
    QWidget* CreateProjectsTab();
    QWidget* CreatePagesTab();
    QWidget* CreateCollectionsTab();
    QWidget* CreateItemsTab();
    QWidget* CreateTemplatesTab();
    QWidget* CreateSnippetsTab();
    QWidget* CreateUploadTab();
    // The grids of the six content tabs.
    [[nodiscard]] std::array<QTableView*, 6> MainGrids() const {
        return {FGridProjects, FGridPages, FGridCollections, FGridItems, FGridTemplates, FGridSnippets};
    }
    QWidget* GridPage(QTableView*& grid, TDataSet* dataSet, QTabWidget*& lower);
    QPlainTextEdit* CodeEditor(TDataSet* dataSet, const char* field, const QString& hint);

    // AssignmentActions.cpp
    void ConnectAssignmentActions();
    void UpdateAssignmentActions();

    // MainWindow.cpp
    void FormShow();
    void ScheduleIdleCheck();
    void ShowError(const QString& text) const;

    Tdm1& FDm;
    QTabWidget* FMainTabs = nullptr;
    std::array<QTabWidget*, 7> FLowerTabs = {};
    QTableView* FGridProjects = nullptr;
    QTableView* FGridPages = nullptr;
    QTableView* FGridCollections = nullptr;
    QTableView* FGridItems = nullptr;
    QTableView* FGridTemplates = nullptr;
    QTableView* FGridSnippets = nullptr;
    QTableView* FGridCollectionItems = nullptr;
    QTableView* FGridItemLinks = nullptr;
    QTableView* FGridCollectionTemplates = nullptr;
    QTableView* FGridItemCollections = nullptr;
    QWidget* FUploadTab = nullptr;
    TUploadTab* FUpload = nullptr;
    QMenu* FPopGrid = nullptr;
    QMenu* FFilterMenu = nullptr;
    TGridDelegate* FItemsDelegate = nullptr;
    THtmlPopupMenu* FHtmlMenu = nullptr;
    TKWJclDbRichEdit* FItemText = nullptr;
    QAction *FActBuild, *FActPreview, *FActConnect, *FActUpload, *FActSettings, *FActQuit;
    QAction *FActInsertTimestamp, *FActInsertTimestampUTC, *FActHome, *FMail, *FNewProject, *FActionAbout;
    QAction *FActionManageItems, *FActionManageCollectionTemplates, *FActionManageItemCollections, *FActionAddItemLinks;
    QAction *FActionFilterShowAll, *FActionFilterShowDated, *FActionFilterShowLinked, *FActionFilterShowFiles;
    QAction *FEditCopy1, *FEditCut1, *FEditPaste1;
    QAction *FDataSetFirst2, *FDataSetPrior2, *FDataSetNext2, *FDataSetLast2;
    QAction *FDataSetInsert2, *FDataSetDelete2, *FDataSetEdit2, *FDataSetPost2, *FDataSetCancel2, *FDataSetRefresh2;
    bool FShowTipsOnShow = true;
    TDesktopAlert* FAlert = nullptr;
    TTipsWindow* FTips = nullptr;
    std::unique_ptr<TSplashForm> FAbout;
    QPointer<QWidget> FLastFocus;  // the last control of the window that had the focus
    int FRememberedProjectId = -1;
    bool FShown = false;
    bool FIdleScheduled = false;
    bool FBuildRunning = false;  // from closing the database until it is open again
    TBuildRunner* FBuilder = nullptr;
    TBuildResult FLastBuild;
};

}  // namespace kl
