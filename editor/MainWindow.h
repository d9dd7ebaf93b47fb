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
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "editor/BuildRunner.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;

namespace kl {

class TDataSet;
class TDesktopAlert;
class TGridDelegate;
class TSplashForm;
class TTipsWindow;
class Tdm1;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `dm` must outlive the window.
    explicit TMainForm(Tdm1& dm, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Show the tip-of-the-day window on first show (tests switch it off).
    bool ShowTipsOnShow = true;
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
    // The list the dataset actions work on: the one bound to the focused control.
    [[nodiscard]] TDataSet* FocusedDataSet() const;
    // Builds the grid context menu as it opens on `owner` ("FiIter" only on the items grid).
    void PrepareGridPopup(QWidget* owner);

    // Widgets and actions (owned by the window) ---------------------------------------
    QTabWidget* MainTabs = nullptr;
    QTabWidget* LowerTabs[7] = {};  // projects, pages, collections, items, templates, snippets, references
    QTableView* GridProjects = nullptr;
    QTableView* GridPages = nullptr;
    QTableView* GridCollections = nullptr;
    QTableView* GridItems = nullptr;
    QTableView* GridTemplates = nullptr;
    QTableView* GridSnippets = nullptr;
    QTableView* GridCollectionItems = nullptr;
    QTableView* GridItemLinks = nullptr;
    QTableView* GridCollectionTemplates = nullptr;
    QTableView* GridItemCollections = nullptr;
    QWidget* UploadTab = nullptr;
    QMenu* popGrid = nullptr;
    QMenu* FilterMenu = nullptr;  // the "FiIter" submenu of popGrid
    TGridDelegate* ItemsDelegate = nullptr;

    QAction *actBuild, *actPreview, *actConnect, *actUpload, *actSettings, *actQuit;
    QAction *actInsertTimestamp, *actInsertTimestampUTC, *actHome, *Mail, *NewProject, *ActionAbout;
    QAction *ActionManageItems, *ActionManageCollectionTemplates, *ActionManageItemCollections, *ActionAddItemLinks;
    QAction *ActionFilterShowAll, *ActionFilterShowDated, *ActionFilterShowLinked, *ActionFilterShowFiles;
    QAction *EditCopy1, *EditCut1, *EditPaste1;
    QAction *DataSetFirst2, *DataSetPrior2, *DataSetNext2, *DataSetLast2;
    QAction *DataSetInsert2, *DataSetDelete2, *DataSetEdit2, *DataSetPost2, *DataSetCancel2, *DataSetRefresh2;

    [[nodiscard]] TTipsWindow* TipsWindow() const { return FTips; }
    [[nodiscard]] TSplashForm* AboutBox() const { return FAbout.get(); }

public slots:
    void ShowAbout();
    // Updates which actions apply to the focused control.
    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // MainWindowActions.cpp
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void SetFilter(QAction* action);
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
        return {GridProjects, GridPages, GridCollections, GridItems, GridTemplates, GridSnippets};
    }
    QWidget* GridPage(QTableView*& grid, TDataSet* dataSet, QTabWidget*& lower);
    QPlainTextEdit* CodeEditor(TDataSet* dataSet, const char* field, const QString& hint);

    // MainWindow.cpp
    void FormShow();
    void ScheduleIdleCheck();
    void ShowError(const QString& text) const;

    Tdm1& FDm;
    TDesktopAlert* FAlert = nullptr;
    TTipsWindow* FTips = nullptr;
    std::unique_ptr<TSplashForm> FAbout;
    int FRememberedProjectId = -1;
    bool FShown = false;
    bool FIdleScheduled = false;
    bool FBuildRunning = false;  // from closing the database until it is open again
    TBuildRunner* FBuilder = nullptr;
    TBuildResult FLastBuild;
};

}  // namespace kl
