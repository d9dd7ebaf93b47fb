// Tdm1: the editor's only gateway to the project database. It owns the
// connection, the six editable lists (projects and the current project's
// pages, collections, items, templates, snippets), the read-only lookups and
// relation views, and the small operations the windows call.
//
// Everything runs on the GUI thread. Errors of the lists' writes reach the
// user through the TEditorPrompts given at construction.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "db/ConnectionSettings.h"
#include "db/firebird/FbDatabase.h"
#include "editor/data/DataSet.h"
#include "editor/dialogs/Prompts.h"
#include "editor/views/ITableView.h"

class QDialog;
class QTableView;
class QWidget;

namespace kl {

class TDualLists;
class TNewProjectWiz;

class Tdm1 : public QObject {
    Q_OBJECT
public:
    struct TOptions {
        std::string DatabasePath;             // absolute path of the database file
        bool UseServer = false;               // network provider instead of the embedded engine
        std::filesystem::path ProgramFolder;  // where the editor (and the builder) live
        // Another database file or a server database, user, password and
        // role (empty parts keep the defaults). A server database means UseServer.
        TConnectionSetting Connection = {};
    };
    // Options of a real start: database "../db/KestLoomz.gdb" against the
    // working folder, the switch `server` ("-server" or "/server", any case),
    // and the running program's folder; the shared connection setting from
    // --database/--user, the environment and the per-user settings file.
    [[nodiscard]] static TOptions OptionsFromCommandLine(const QStringList& arguments);
    [[nodiscard]] static bool HasServerSwitch(const QStringList& arguments);

    // `prompts` must outlive the module. The connection is not opened here.
    Tdm1(TEditorPrompts& prompts, TOptions options, QObject* parent = nullptr);
    ~Tdm1() override;

    // Lists (owned by the module) -------------------------------------------------
    [[nodiscard]] TDataSet* QryEditProject() const { return FQryEditProject; }
    [[nodiscard]] TDataSet* QryEditPage() const { return FQryEditPage; }
    [[nodiscard]] TDataSet* QryEditCollection() const { return FQryEditCollection; }
    [[nodiscard]] TDataSet* QryEditItem() const { return FQryEditItem; }
    [[nodiscard]] TDataSet* QryEditTemplate() const { return FQryEditTemplate; }
    [[nodiscard]] TDataSet* QryEditSnippet() const { return FQryEditSnippet; }
    [[nodiscard]] TDataSet* QryPageLookup() const { return FQryPageLookup; }
    [[nodiscard]] TDataSet* QryAllCollectionItems() const { return FQryAllCollectionItems; }
    // The editable lists in the order their content is reloaded.
    [[nodiscard]] std::vector<TDataSet*> EditLists() const;

    // Relation views (made by the Setup...View functions below; null before).
    [[nodiscard]] ITableView* CollectionItemsView() const { return FCollectionItemsView.get(); }
    [[nodiscard]] ITableView* ItemCollectionsView() const { return FItemCollectionsView.get(); }
    [[nodiscard]] ITableView* ItemLinksView() const { return FItemLinksView.get(); }
    [[nodiscard]] ITableView* CollectionTemplatesView() const { return FCollectionTemplatesView.get(); }

    // Operations ----------------------------------------------------------------------
    // A read-only list on the module's connection, owned by the module.
    TDataSet* NewQuery(std::string sql);
    // NewQuery named "newdataset" + name.
    TDataSet* NewNamedQuery(const std::string& name, std::string sql);

    [[nodiscard]] int32_t CurrentProjectId() const;     // -1 when there is no project
    [[nodiscard]] int32_t CurrentCollectionId() const;  // 0 when there is none
    [[nodiscard]] int32_t CurrentItemId() const;        // 0 when there is none
    // <program folder>/../www/<PROJECT_NAME>/ of the current project.
    [[nodiscard]] std::string CurrentProjectFolder() const;

    // Checks the nine statements, opens the project list and moves to the
    // project (the first row when there is no such id). On any error shows
    // "An exception occured:" and returns false.
    bool OpenProjectList(int32_t projectId);
    bool ReopenCurrentProject() { return OpenProjectList(CurrentProjectId()); }
    // Reloads the per-project lists for that project. Throws EKestError.
    void OpenProjectDetails(int32_t projectId);
    // Closes the per-project lists (no current project).
    void CloseProjectDetails();
    // Next value of the generator "CMS_" + word + "_id". Throws EKestError.
    [[nodiscard]] int32_t NextId(std::string_view tableWord);

    // FTP_LAST_UPLOAD of the current project row; 0 when never uploaded.
    [[nodiscard]] TDateTime LastUploadTime() const;
    // Stamps the current project's FTP_LAST_UPLOAD with the server's time.
    void MarkUploaded();
    // Stamps project `projectId` with `at` (the editor's local time). Throws EKestError.
    void MarkUploaded(int32_t projectId, TDateTime at);
    // Runs one statement with integer parameters (by name) and commits it.
    void ExecuteStatement(std::string_view sql, const std::vector<std::pair<std::string, int32_t>>& params);

    // Makes a relation view on its grid (which may be null); the views
    // follow the current collection, item and collection item by themselves.
    void SetupCollectionItemsView(QTableView* grid);
    void SetupItemLinksView(QTableView* grid);
    void SetupItemCollectionsView(QTableView* grid);
    void SetupCollectionTemplatesView(QTableView* grid);

    // Assignments and item links (DataModuleAssignments.cpp) ---------------------------
    // Dialogs open over this window (may be null).
    void SetDialogParent(QWidget* parent);
    [[nodiscard]] QWidget* DialogParent() const;
    // Runs a dialog modally through the prompts (tests play the user there).
    bool RunModal(QDialog& dialog);
    // The relations of the current collection (item) can be edited: the
    // database is open and the list has a current row.
    [[nodiscard]] bool CanEditCollectionRelations() const;
    [[nodiscard]] bool CanEditItemRelations() const;
    // A pending new or changed row of the collection (item) list is posted
    // first; when that fails the dialog does not open. On OK the
    // differences are written in one transaction: all or, after an error
    // (shown), nothing. True when the user confirmed the dialog.
    bool EditCollectionItems();
    bool EditItemCollections();
    bool EditCollectionTemplates();
    // The Edit... operation, then every view that shows the relation is
    // refreshed (also after a failed write, so they show what the database holds).
    void ManageCollectionItems();
    void ManageItemCollections();
    void ManageCollectionTemplates();

    enum class TLinkResult { lrAdded, lrExists, lrNoMaster, lrFailed };
    // Links the collection item selected in CollectionItemsView to the
    // given one. An existing link writes nothing (lrExists); without a
    // selected collection item nothing happens (lrNoMaster); an error is
    // shown (lrFailed). Refreshes ItemLinksView.
    TLinkResult AddItemLink(int32_t detailCollectionId, int32_t detailItemId);
    // Removes the link of ItemLinksView's current row after asking. True
    // when a link was removed.
    bool RemoveItemLink();
    // Opens the link picker over every collection item of the project.
    void EditItemLinks();

    // New projects (DataModuleNewProject.cpp) -----------------------------------------------
    // The wizard: made once, kept hidden between runs with its texts.
    TNewProjectWiz& NewProjectWiz();
    // Runs the wizard; after Finish writes the project, its home page and
    // the link between them in one transaction and makes the project
    // current. True when the project was created.
    bool NewProjectFromWizard();
    // Why `name` cannot name a project (empty when it can): the folder
    // rules and a name another project has, letter case ignored. The
    // project `exceptId` (renamed) does not count as another.
    [[nodiscard]] QString ProjectNameError(const QString& name, int32_t exceptId = -1) const;

    [[nodiscard]] bool IsConnected() const;
    // Closes the connection so the builder can open the database file. The
    // lists keep their rows but cannot be changed until the next
    // OpenProjectList.
    void DisconnectDatabase();
    [[nodiscard]] bool DatabaseAvailable() const { return FAvailable; }

    // Posts a pending edit of every editable list and writes what is still
    // pending. False (the user was told) when something could not be written.
    bool PostPendingEdits();
    // Same for the per-project lists only (before the current project changes).
    bool PostPendingDetailEdits();

    // Keeps what could not be written (edits in progress and changes the
    // database refused) in recovery files next to the database, for the
    // next start. Returns the files written; never throws.
    std::vector<std::filesystem::path> KeepPendingEdits();
    // Tells the user about recovery files of an earlier run and, when the
    // user says so, writes them to the database (each file goes once it is
    // written). Returns how many were written.
    int OfferRecovery();
    // The folder of the database file (where recovery files live).
    [[nodiscard]] std::filesystem::path DatabaseFolder() const;

    [[nodiscard]] std::string DriverLibrary() const;
    [[nodiscard]] std::string ClientLibrary() const;
    [[nodiscard]] const TOptions& Options() const { return FOptions; }
    [[nodiscard]] TEditorPrompts& Prompts() const { return FPrompts; }
    [[nodiscard]] TFbDatabase& Database() { return *FDatabase; }
    // True when the project database is on a server (others may use it
    // while this editor does, the builder included).
    [[nodiscard]] bool UsesServer() const { return FDatabase->Params().Provider == TFbProvider::fpServer; }
    // What the builder started by this editor needs in its environment to
    // open the same database as the same user (never on its command line).
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> BuilderEnvironment() const;

signals:
    // The database was closed or opened again (lists become read-only or editable).
    void AvailabilityChanged(bool available);
    // The server had dropped the connection and it was made again; a
    // pending edit was written after it (or waits, if the write failed).
    void Reconnected();

private:
    TDataSet* MakeEditList(const std::string& name, const char* sql, const char* table, const char* key);
    void SetAvailable(bool available);
    void RefreshDatasets(TDataSet& dataSet);
    void ShowException(const std::exception& e) const;
    // Asks for a server login's missing password once; kept for the session.
    void EnsurePassword();
    bool PostLists(const std::vector<TDataSet*>& lists);
    // The editable lists of the current project's content.
    [[nodiscard]] std::vector<TDataSet*> DetailEditLists() const;
    void CollectionChanged();
    void ItemChanged();
    void CollectionItemChanged();
    struct TAssignment;
    bool EditAssignment(const TAssignment& assignment);
    void WriteAssignment(const TAssignment& assignment, const TDualLists& lists);
    // Posts the list's pending row; false (the user was told) when it cannot be written.
    bool PostOwner(TDataSet* list);
    // Reloads every relation view, keeping the selected collection item.
    void RefreshRelationViews();
    // A project renamed in the grid follows the rules of new project names.
    void InstallProjectNameCheck();

    TEditorPrompts& FPrompts;
    TOptions FOptions;
    std::unique_ptr<TFbDatabase> FDatabase;
    TDataSet* FQryEditProject;
    TDataSet* FQryEditPage;
    TDataSet* FQryEditCollection;
    TDataSet* FQryEditItem;
    TDataSet* FQryEditTemplate;
    TDataSet* FQryEditSnippet;
    TDataSet* FQryPageLookup;
    TDataSet* FQryAllCollectionItems;
    std::unique_ptr<ITableView> FCollectionItemsView;
    std::unique_ptr<ITableView> FItemCollectionsView;
    std::unique_ptr<ITableView> FItemLinksView;
    std::unique_ptr<ITableView> FCollectionTemplatesView;
    bool FAvailable = true;
    bool FPasswordAsked = false;  // the password was typed, not given by the environment
    int FQueryCount = 0;
    QPointer<QWidget> FDialogParent;
    std::unique_ptr<TNewProjectWiz> FNewProjectWiz;
    bool FProjectNameEdited = false;  // the project row's name changed in this edit
};

}  // namespace kl
