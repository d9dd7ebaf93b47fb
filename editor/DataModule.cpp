/*
 * Tdm1 owns the Firebird connection and every list the editor edits: one writable list per CMS
 * table, a page lookup, and relation views that are set up later for given grids. The project list
 * leads: OpenProjectList opens it, OpenProjectDetails reopens each detail list with the project id
 * as parameter 0, and current-row changes reload the relation views. A post applies the list's
 * cached updates at once and refreshes the lists the change touches; edits that cannot be written
 * can be saved as recovery files and offered back on the next start. FAvailable gates id
 * generation, statements and whether the lists accept edits.
 */
#include "editor/DataModule.h"

#include <QCoreApplication>

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "db/ProjectFolders.h"
#include "editor/data/PreparedStatements.h"
#include "editor/data/RecoveryFiles.h"
#include "editor/dialogs/NewProjectWizard.h"
#include "editor/views/TableView.h"

namespace kl {

// Index 0 is the program and is skipped. "-server", "/SERVER" and the like match; "--server" does
// not, because after the first character "-server" is left.
bool Tdm1::HasServerSwitch(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if ((a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/'))) &&
            a.mid(1).compare(QLatin1String("server"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Tdm1::TOptions Tdm1::OptionsFromCommandLine(const QStringList& arguments) {
    TOptions options;
    options.DatabasePath = AbsoluteDatabasePath();
    options.UseServer = HasServerSwitch(arguments);
    options.ProgramFolder = ProgramFolder();
    // --database and --user may stand anywhere among Qt's own arguments.
    TConnectionOptions given;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const std::string arg = arguments[i].toStdString();
        // The prefix test rfind(name + "=", 0) == 0 only matches at position 0: "--user=ann"
        // yields "ann".
        for (const auto& [name, target] : {std::pair<std::string, std::string*>{"--database", &given.Database},
                                           std::pair<std::string, std::string*>{"--user", &given.User}}) {
            if (arg == name && i + 1 < arguments.size()) {
                *target = arguments[++i].toStdString();
                break;
            }
            if (arg.rfind(name + "=", 0) == 0) *target = arg.substr(name.size() + 1);
        }
    }
    const std::filesystem::path settings = UserSettingsFile(ProcessEnvironment());
    options.Connection = ResolveConnection(given, ProcessEnvironment(), settings);
    // It names the user's server and login: for the user's eyes only.
    std::error_code ignored;
    // Read and write for the owner only; a failure is ignored and does not stop start-up.
    if (std::filesystem::exists(settings, ignored))
        std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ignored);
    // A local file other than the default is opened by its absolute path,
    // so the builder (told through its environment) opens the same one.
    if (!options.Connection.Database.empty() && !options.Connection.Server()) {
        // A relative "data/x.fdb" becomes the normalized absolute path under the working folder,
        // written with forward slashes.
        options.DatabasePath =
            std::filesystem::absolute(options.Connection.Database).lexically_normal().generic_string();
        options.Connection.Database = options.DatabasePath;
    }
    // A connection that names a server selects the server provider even without the server switch.
    if (options.Connection.Server()) options.UseServer = true;
    return options;
}

// Each edit list writes its table through cached updates that RefreshDatasets applies after each
// post; the error texts carry the list's name.
TDataSet* Tdm1::MakeEditList(const std::string& name, const char* sql, const char* table, const char* key) {
    auto* list = new TDataSet(*FDatabase, name, this);
    list->SetSql(sql);
    list->SetUpdateTable(table, key);
    list->AfterPost = [this](TDataSet& ds) { RefreshDatasets(ds); };
    list->OnPostError = [this](TDataSet& ds, const std::string& message) {
        FPrompts.ShowError(QString::fromStdString(ds.Name()) + QStringLiteral(" (post): ") +
                           QString::fromStdString(message));
    };
    list->OnReconcileError = [this](const TReconcileInfo& info) { return FPrompts.ReconcileError(info); };
    list->OnInvalidValue = [this](const QString& text) {
        if (FPrompts.ShowError) FPrompts.ShowError(text);
    };
    // The project list gets its own delete question, naming the project, below.
    if (std::string_view(table) != "CMS_PROJECT") {
        list->BeforeDelete = [this](TDataSet&) { return FPrompts.AskYesNo(tr("Delete this record?")); };
    }
    return list;
}

Tdm1::Tdm1(TEditorPrompts& prompts, TOptions options, QObject* parent)
    : QObject(parent), FPrompts(prompts), FOptions(std::move(options)) {
    // Defaults that ApplyConnection may replace with the resolved connection options.
    TFbConnectParams params;
    params.Database = FOptions.DatabasePath;
    params.User = "sysdba";
    params.Password = "plumbhorn";
    params.CharSet = "WIN1252";
    params.Dialect = 3;
    params.Provider = FOptions.UseServer ? TFbProvider::fpServer : TFbProvider::fpEmbedded;
    FDatabase = std::make_unique<TFbDatabase>(ApplyConnection(FOptions.Connection, std::move(params)));
    // Passes the database's reconnection on as this object's signal.
    FDatabase->OnReconnected = [this] { emit Reconnected(); };

    FQryEditProject = MakeEditList("QryEditProject",
                                   "select project_id, project_name, remote_root, ftp_last_upload, fk_page_id\n"
                                   "from CMS_PROJECT\n/* order by project_name */",
                                   "CMS_PROJECT", "PROJECT_ID");
    // Each detail statement has one parameter, :project_id, which OpenProjectDetails sets by index
    // 0.
    FQryEditPage =
        MakeEditList("QryEditPage", "select * from CMS_PAGE\nwhere fk_project_id=:project_id\norder by PAGE_NAME",
                     "CMS_PAGE", "PAGE_ID");
    FQryEditCollection =
        MakeEditList("QryEditCollection",
                     "select * from CMS_COLLECTION \nwhere fk_project_id = :project_id\norder by collection_name",
                     "CMS_COLLECTION", "COLLECTION_ID");
    FQryEditItem =
        MakeEditList("QryEditItem", "select * from CMS_DATA\nwhere fk_project_id=:project_id\norder by data_name",
                     "CMS_DATA", "DATA_ID");
    FQryEditTemplate = MakeEditList(
        "QryEditTemplate", "select * from CMS_TEMPLATE\nwhere fk_project_id=:project_id\norder by template_name",
        "CMS_TEMPLATE", "TEMPLATE_ID");
    FQryEditSnippet = MakeEditList(
        "QryEditSnippet", "select * from CMS_SNIPPET\nwhere fk_project_id = :project_id\norder by snippet_name",
        "CMS_SNIPPET", "SNIPPET_ID");

    // The lookup has no update table: it is only read, for the home-page pickers.
    FQryPageLookup = new TDataSet(*FDatabase, "QryPageLookup", this);
    FQryPageLookup->SetSql(
        "select page_id, page_name \nfrom CMS_page \nwhere fk_project_id=:project_id\norder by page_name");
    FQryAllCollectionItems = new TDataSet(*FDatabase, "QryAllCollectionItems", this);
    FQryAllCollectionItems->SetSql(
        "SELECT CD.FK_COLLECTION_ID, COLLECTION_NAME, CD.FK_DATA_ID, DATA_NAME\nFROM CMS_COLLECTION_DATA CD\n"
        "JOIN CMS_COLLECTION C ON C.COLLECTION_ID=CD.fk_collection_id\nJOIN CMS_DATA D ON D.DATA_ID=CD.fk_data_id\n"
        "WHERE C.FK_PROJECT_ID=:PROJECT_ID\nORDER BY C.collection_name, D.data_name");

    // New-row defaults: ids come from the generators as soon as a row exists.
    FQryEditProject->OnNewRecord = [this](TDataSet& ds) { ds.SetValue("PROJECT_ID", NextId("PROJECT")); };
    // CurrentProjectId gives -1 when the project list is empty.
    FQryEditPage->OnNewRecord = [this](TDataSet& ds) {
        ds.SetValue("PAGE_ID", NextId("PAGE"));
        ds.SetValue("FK_PROJECT_ID", CurrentProjectId());
    };
    FQryEditCollection->OnNewRecord = [this](TDataSet& ds) {
        ds.SetValue("COLLECTION_ID", NextId("COLLECTION"));
        ds.SetValue("FK_PROJECT_ID", CurrentProjectId());
        // A new collection sorts by sequence, ascending.
        ds.SetValue("COLLECTION_SORTBY", 0);
        ds.SetValue("COLLECTION_SORTDESC", 0);
    };
    FQryEditItem->OnNewRecord = [this](TDataSet& ds) {
        ds.SetValue("DATA_ID", NextId("DATA"));
        ds.SetValue("FK_PROJECT_ID", CurrentProjectId());
        // A new item starts with an empty DATA_VERSION, not NULL.
        ds.SetValue("DATA_VERSION", QByteArray(""));
    };
    FQryEditTemplate->OnNewRecord = [this](TDataSet& ds) {
        ds.SetValue("TEMPLATE_ID", NextId("TEMPLATE"));
        ds.SetValue("FK_PROJECT_ID", CurrentProjectId());
    };
    FQryEditSnippet->OnNewRecord = [this](TDataSet& ds) {
        ds.SetValue("SNIPPET_ID", NextId("SNIPPET"));
        ds.SetValue("FK_PROJECT_ID", CurrentProjectId());
    };

    // The beep sounds only when one is installed; the question is asked whatever it is.
    FQryEditProject->BeforeDelete = [this](TDataSet& ds) {
        if (FPrompts.Beep) FPrompts.Beep();
        return FPrompts.AskYesNo(tr("Are you sure? This will delete project ") + QLatin1Char('"') +
                                 ds.AsString("PROJECT_NAME") + QLatin1Char('"') + QLatin1Char('\n') +
                                 tr(" and all associated informations!"));
    };
    // Typed text of the current project is posted before another project's
    // lists replace it.
    FQryEditProject->BeforeScroll = [this](TDataSet&) { return PostPendingDetailEdits(); };

    // Set up after the lists exist, since the check and the signal connections use them.
    InstallProjectNameCheck();
    connect(FQryEditCollection, &TDataSet::CurrentChanged, this, [this] { CollectionChanged(); });
    connect(FQryEditItem, &TDataSet::CurrentChanged, this, [this] { ItemChanged(); });
}

Tdm1::~Tdm1() = default;

// The project list comes first, so PostLists writes it before the details and stops at the first
// list that fails.
std::vector<TDataSet*> Tdm1::EditLists() const {
    return {FQryEditProject, FQryEditSnippet, FQryEditPage, FQryEditCollection, FQryEditItem, FQryEditTemplate};
}

TDataSet* Tdm1::NewQuery(std::string sql) {
    // Names run query1, query2 and so on; whether the query accepts edits follows FAvailable now,
    // and SetAvailable changes it later.
    auto* query = new TDataSet(*FDatabase, "query" + std::to_string(++FQueryCount), this);
    query->SetSql(std::move(sql));
    query->SetWritable(FAvailable);
    return query;
}

TDataSet* Tdm1::NewNamedQuery(const std::string& name, std::string sql) {
    TDataSet* query = NewQuery(std::move(sql));
    query->setObjectName(QString::fromStdString("newdataset" + name));
    return query;
}

// Current rows -----------------------------------------------------------------------------

int32_t Tdm1::CurrentProjectId() const {
    // An empty list gives -1; the collection and item ids fall back to 0 instead.
    if (FQryEditProject->IsEmpty()) return -1;
    return FQryEditProject->AsInteger("PROJECT_ID", -1);
}

int32_t Tdm1::CurrentCollectionId() const { return FQryEditCollection->AsInteger("COLLECTION_ID", 0); }

int32_t Tdm1::CurrentItemId() const { return FQryEditItem->AsInteger("DATA_ID", 0); }

std::string Tdm1::CurrentProjectFolder() const {
    // The name is read as stored, as CP1252 bytes, before being converted.
    const QByteArray name = FQryEditProject->Value("PROJECT_NAME").toByteArray();
    // The folder name is the project name as stored, in UTF-8 on this system.
    return ProjectOutputFolder(FOptions.ProgramFolder,
                               Cp1252ToUtf8(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))));
}

TDateTime Tdm1::LastUploadTime() const {
    const QVariant value = FQryEditProject->Value("FTP_LAST_UPLOAD");
    // A never-uploaded project gives time 0.
    return value.isNull() ? 0.0 : value.toDouble();
}

// Opening ------------------------------------------------------------------------------------

void Tdm1::ShowException(const std::exception& e) const {
    const char* className = dynamic_cast<const EKestError*>(&e) ? "EKestError" : "Exception";
    FPrompts.ShowError(tr("An exception occured:") + QLatin1Char('\n') + QLatin1String(className) +
                       QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
}

void Tdm1::SetAvailable(bool available) {
    // Nothing happens when the state is unchanged, so AvailabilityChanged fires only on a change;
    // every list has this object as parent, which is why findChildren reaches them all.
    if (FAvailable == available) return;
    FAvailable = available;
    for (auto* list : findChildren<TDataSet*>(QString(), Qt::FindDirectChildrenOnly)) list->SetWritable(available);
    emit AvailabilityChanged(available);
}

void Tdm1::EnsurePassword() {
    // Asks only for a server connection with no password, not yet connected, when a password
    // prompt is installed.
    if (!UsesServer() || !FDatabase->Params().Password.empty() || FDatabase->Connected() || !FPrompts.AskPassword)
        return;
    const QString password = FPrompts.AskPassword(tr("Password of %1 for the project database %2:")
                                                      .arg(QString::fromStdString(FDatabase->Params().User),
                                                           QString::fromStdString(FDatabase->Params().Database)));
    FDatabase->SetPassword(password.toStdString());
    FOptions.Connection.Password = password.toStdString();
    FPasswordAsked = true;
}

std::vector<std::pair<std::string, std::string>> Tdm1::BuilderEnvironment() const {
    return ConnectionEnvironment(FOptions.Connection);
}

// Steps: allow edits, get a password, connect and prepare each statement of PreparedStatements in
// one transaction, write a pending project edit, then reopen the list on the wanted project. Any
// exception is shown and gives false.
bool Tdm1::OpenProjectList(int32_t projectId) {
    try {
        SetAvailable(true);
        EnsurePassword();
        WithReconnect(*FDatabase, [&] {
            FDatabase->Connect();
            TFbTransaction transaction(*FDatabase, TFbTransactionKind::ftReadWrite);
            for (std::string_view sql : PreparedStatements) {
                TFbQuery query(*FDatabase, transaction);
                query.Prepare(sql);
                query.Close();
            }
            transaction.Commit();
        });
        // A pending edit of a project row is written before the list is read again.
        if (FQryEditProject->Active() && !FQryEditProject->CheckBrowseMode()) return false;
        // The reopened list starts on the wanted project without running the
        // row-change checks of a user's move.
        auto beforeScroll = std::move(FQryEditProject->BeforeScroll);
        FQryEditProject->BeforeScroll = nullptr;
        try {
            FQryEditProject->Open();
            FQryEditProject->Locate("PROJECT_ID", projectId);
        } catch (...) {
            FQryEditProject->BeforeScroll = std::move(beforeScroll);
            throw;
        }
        FQryEditProject->BeforeScroll = std::move(beforeScroll);
        return true;
    } catch (const std::exception& e) {
        // The password is cleared only when it was typed at a prompt and the connection still
        // failed.
        if (FPasswordAsked && !FDatabase->Connected()) {
            // A mistyped password is asked for again on the next try.
            FDatabase->SetPassword({});
            FOptions.Connection.Password.clear();
        }
        ShowException(e);
        return false;
    }
}

std::vector<TDataSet*> Tdm1::DetailEditLists() const {
    return {FQryEditSnippet, FQryEditPage, FQryEditCollection, FQryEditItem, FQryEditTemplate};
}

void Tdm1::OpenProjectDetails(int32_t projectId) {
    std::vector<TDataSet*> lists = DetailEditLists();
    lists.push_back(FQryPageLookup);
    for (TDataSet* list : lists) {
        // Each list is closed before its parameter changes and is then read again for the new
        // project.
        list->Close();
        list->SetParam(0, projectId);
        list->Open();
    }
}

void Tdm1::CloseProjectDetails() {
    for (TDataSet* list : DetailEditLists()) list->Close();
    FQryPageLookup->Close();
}

// The generator's name is built from the word: "PAGE" gives CMS_PAGE_id. Its own committed
// transaction uses up the value even if the new row is later cancelled.
int32_t Tdm1::NextId(std::string_view tableWord) {
    if (!FAvailable) throw EKestError(kDatabaseClosedText);
    return WithReconnect(*FDatabase, [&] {
        FDatabase->Connect();
        TFbTransaction transaction(*FDatabase, TFbTransactionKind::ftReadWrite);
        const int32_t id = GenId(*FDatabase, transaction, "CMS_" + std::string(tableWord) + "_id");
        transaction.Commit();
        return id;
    });
}

void Tdm1::ExecuteStatement(std::string_view sql, const std::vector<std::pair<std::string, int32_t>>& params) {
    if (!FAvailable) throw EKestError(kDatabaseClosedText);
    WithReconnect(*FDatabase, [&] {
        FDatabase->Connect();
        TFbTransaction transaction(*FDatabase, TFbTransactionKind::ftReadWrite);
        TFbQuery query(*FDatabase, transaction, sql);
        // Only integer parameters, bound by name.
        for (const auto& [name, value] : params) query.SetInteger(name, value);
        query.Execute();
        query.Close();
        transaction.Commit();
    });
}

void Tdm1::MarkUploaded() {
    // The database's own clock sets the time; with no current project the id is -1 and no row
    // changes.
    ExecuteStatement("UPDATE CMS_PROJECT SET FTP_LAST_UPLOAD=CURRENT_TIMESTAMP WHERE PROJECT_ID=:ID",
                     {{"ID", CurrentProjectId()}});
}

// Unlike the other statements, this one runs without WithReconnect, so a lost connection surfaces
// as an exception.
void Tdm1::MarkUploaded(int32_t projectId, TDateTime at) {
    if (!FAvailable) throw EKestError(kDatabaseClosedText);
    FDatabase->Connect();
    TFbTransaction transaction(*FDatabase, TFbTransactionKind::ftReadWrite);
    TFbQuery query(*FDatabase, transaction, "UPDATE CMS_PROJECT SET FTP_LAST_UPLOAD=:T WHERE PROJECT_ID=:ID");
    query.SetDateTime("T", at);
    query.SetInteger("ID", projectId);
    query.Execute();
    query.Close();
    transaction.Commit();
}

// Writing -------------------------------------------------------------------------------------

void Tdm1::RefreshDatasets(TDataSet& dataSet) {
    // Deleting a page sets the home page of its project and collections to
    // NULL in the database; the cached rows learn it, or their next post
    // would see another writer's change.
    const bool pageDeleted = &dataSet == FQryEditPage && dataSet.HasPendingDeletes();
    dataSet.ApplyUpdates();
    if (pageDeleted) {
        try {
            FQryEditProject->RereadUnchangedRows();
            FQryEditCollection->RereadUnchangedRows();
        } catch (const std::exception& e) {
            ShowException(e);
        }
    }
    // The lookup is read again only when it is open.
    if (&dataSet == FQryEditPage && FQryPageLookup->Active()) {
        // The home-page pickers show new page names at once.
        try {
            FQryPageLookup->Open();
        } catch (const std::exception& e) {
            ShowException(e);
        }
    }
}

// Inactive lists are skipped; the first list whose edit cannot be finished, or whose changes
// cannot be written, stops the loop with false.
bool Tdm1::PostLists(const std::vector<TDataSet*>& lists) {
    for (TDataSet* list : lists) {
        if (!list->Active()) continue;
        if (!list->CheckBrowseMode()) return false;
        if (list->ChangeCount() > 0 && !list->ApplyUpdates()) {
            FPrompts.ShowError(tr("Changes in %1 could not be written to the database. "
                                  "Correct or cancel them first.")
                                   .arg(QString::fromStdString(list->Name())));
            return false;
        }
    }
    return true;
}

bool Tdm1::PostPendingEdits() { return PostLists(EditLists()); }

std::filesystem::path Tdm1::DatabaseFolder() const {
    // A server's path names a folder on another machine: edits are kept in
    // the user's own settings folder then.
    if (UsesServer() && FOptions.Connection.Server())
        return UserSettingsFile(ProcessEnvironment()).parent_path() / "recovery";
    return std::filesystem::path(FOptions.DatabasePath).parent_path();
}

// One recovery file per pending row whose key is an integer; inserted rows leave out NULL fields,
// and only the fields the list writes are kept. A row whose file cannot be written is dropped
// without notice.
std::vector<std::filesystem::path> Tdm1::KeepPendingEdits() {
    std::vector<std::filesystem::path> files;
    std::error_code folderError;
    // An existing folder is fine; a failure shows when the file is written.
    std::filesystem::create_directories(DatabaseFolder(), folderError);  // the settings folder's, for a server
    for (TDataSet* list : EditLists()) {
        if (!list->Active() || !list->Editable()) continue;
        const int key = list->FindField(list->KeyField());
        if (key < 0) continue;
        for (const auto& [row, inserted] : list->PendingRows()) {
            TRecoveredEdit edit;
            edit.Table = list->UpdateTable();
            edit.KeyField = list->KeyField();
            const auto* id = std::get_if<int32_t>(&row[static_cast<std::size_t>(key)]);
            if (!id) continue;
            edit.Key = *id;
            edit.Inserted = inserted;
            for (std::size_t f = 0; f < list->Fields().size(); ++f)
                if (list->Writes(list->Fields()[f]) && !(inserted && std::holds_alternative<std::monostate>(row[f])))
                    edit.Values.emplace_back(list->Fields()[f], row[f]);
            try {
                files.push_back(WriteRecoveryFile(DatabaseFolder(), edit));
            } catch (const std::exception&) {
                // Nothing more can be done for it while the program ends.
            }
        }
    }
    return files;
}

// Returns how many kept edits were written: 0 when there are none, no question prompt is
// installed, or the user declines.
int Tdm1::OfferRecovery() {
    const std::vector<TRecoveredEdit> edits = ReadRecoveryFiles(DatabaseFolder());
    if (edits.empty() || !FPrompts.AskYesNo) return 0;
    QStringList names;
    for (const TRecoveredEdit& e : edits) names << QString::fromStdString(e.File.string());
    // %n picks the singular or plural text for the edit count.
    if (!FPrompts.AskYesNo(tr("KestLoomz ended last time before %n edit(s) could be written to the database. "
                              "They were kept in:\n%1\n\nWrite them to the database now?",
                              "", static_cast<int>(edits.size()))
                               .arg(names.join(QLatin1Char('\n')))))
        return 0;
    TRowStore store(*FDatabase);
    int written = 0;
    QStringList failures;
    for (const TRecoveredEdit& e : edits) {
        const std::string error = store.Write(RecoveryStatement(e));
        if (error.empty()) {
            std::error_code ec;
            // Only a written edit loses its file, so a failed one is offered again next time.
            std::filesystem::remove(e.File, ec);
            ++written;
        } else {
            failures << QString::fromStdString(e.File.string()) + QStringLiteral(": ") + QString::fromStdString(error);
        }
    }
    if (!failures.isEmpty() && FPrompts.ShowError)
        FPrompts.ShowError(tr("These kept edits could not be written; their files stay:\n%1").arg(failures.join('\n')));
    return written;
}

bool Tdm1::PostPendingDetailEdits() { return PostLists(DetailEditLists()); }

// Connection ----------------------------------------------------------------------------------

bool Tdm1::IsConnected() const { return FDatabase->Connected(); }

void Tdm1::DisconnectDatabase() {
    // Lists stop accepting edits before the connection drops.
    SetAvailable(false);
    FDatabase->Disconnect();
}

std::string Tdm1::DriverLibrary() const { return "kl_db (Firebird object API)"; }

std::string Tdm1::ClientLibrary() const {
    return UsesServer() ? "libfbclient.so.2 (network provider)" : "libfbclient.so.2 (embedded engine)";
}

// Relation views -----------------------------------------------------------------------------

void Tdm1::SetupCollectionItemsView(QTableView* grid) {
    // PreparedStatements entries 0, 1, 2 and 4 serve the four relation views; each view gets its
    // own named query.
    FCollectionItemsView =
        std::make_unique<TTableView>(NewNamedQuery("CollItems", std::string(PreparedStatements[0])), grid);
    FCollectionItemsView->Init();
    // A move in the collection items reloads the links of the selected item.
    connect(FCollectionItemsView->GetDataSet(), &TDataSet::CurrentChanged, this, [this] { CollectionItemChanged(); });
}

void Tdm1::SetupItemLinksView(QTableView* grid) {
    FItemLinksView =
        std::make_unique<TTableView>(NewNamedQuery("CollItemItems", std::string(PreparedStatements[2])), grid);
    FItemLinksView->Init();
}

void Tdm1::SetupItemCollectionsView(QTableView* grid) {
    FItemCollectionsView =
        std::make_unique<TTableView>(NewNamedQuery("ItemColls", std::string(PreparedStatements[1])), grid);
    FItemCollectionsView->Init();
}

void Tdm1::SetupCollectionTemplatesView(QTableView* grid) {
    FCollectionTemplatesView =
        std::make_unique<TTableView>(NewNamedQuery("CollTemp", std::string(PreparedStatements[4])), grid);
    FCollectionTemplatesView->Init();
}

void Tdm1::CollectionChanged() {
    if (!FAvailable) return;
    try {
        // Reloads with the current collection's id, 0 when there is none.
        if (FCollectionItemsView) FCollectionItemsView->Reload({CurrentCollectionId()});
        if (FCollectionTemplatesView) FCollectionTemplatesView->Reload({CurrentCollectionId()});
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void Tdm1::ItemChanged() {
    if (!FAvailable) return;
    try {
        if (FItemCollectionsView) FItemCollectionsView->Reload({CurrentItemId()});
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void Tdm1::CollectionItemChanged() {
    if (!FAvailable || !FItemLinksView || !FCollectionItemsView) return;
    try {
        const QVariant item = FCollectionItemsView->FieldByName("DATA_ID");
        // Reloads with the current collection's id and the selected item's DATA_ID, 0 when no item
        // is selected.
        FItemLinksView->Reload({CurrentCollectionId(), item.isNull() ? 0 : item.toInt()});
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

}  // namespace kl
