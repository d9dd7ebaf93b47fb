// Tdm1: the assignment dialogs (items of a collection, collections of an
// item, templates of a collection) and the links between collection items.
#include <QDialog>
#include <QWidget>

#include "common/Cp1252.h"
#include "editor/DataModule.h"
#include "editor/data/PreparedStatements.h"
#include "editor/dialogs/DBDualListDialog.h"
#include "editor/dialogs/EditItemLinks.h"

namespace kl {

// One of the three assignment dialogs: its statements and the row they are
// for. Both lists read the current project and the owner; the delete and
// insert statements take the owner and the entry's id.
struct Tdm1::TAssignment {
    // Caption of the dialog, built as a prefix plus the owner's name in double quotes, e.g. Items
    // for "News".
    QString Title;
    // SourceSql lists the project's entries not yet assigned to the owner; DestSql lists those
    // already assigned. Both take :project_id and the owner's parameter.
    std::string SourceSql, DestSql;
    // Name of the owner's parameter; it is used by both lists and by the delete and insert
    // statements.
    std::string OwnerParam;
    int32_t Owner = 0;
    // Name of the parameter that takes each moved entry's id in DeleteSql and InsertSql.
    std::string EntryParam;
    std::string DeleteSql, InsertSql;
};

namespace {

// Shared by EditCollectionItems and EditItemCollections, because both edit the same
// collection-to-item rows from opposite sides; the named parameters make the owner/entry roles
// interchangeable.
const char* const kDeleteCollectionData =
    "DELETE FROM CMS_COLLECTION_DATA where fk_collection_id=:collection_id and fk_data_id=:data_id";
const char* const kInsertCollectionData =
    "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (:COLLECTION_ID, :DATA_ID)";

// Wraps a name in double quotes for dialog titles and questions.
QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

void Tdm1::SetDialogParent(QWidget* parent) { FDialogParent = parent; }

QWidget* Tdm1::DialogParent() const { return FDialogParent; }

// When the prompts supply a RunModal handler it decides the outcome (tests play the user there);
// otherwise the dialog's own event loop runs and only Accepted counts as true.
bool Tdm1::RunModal(QDialog& dialog) {
    if (FPrompts.RunModal) return FPrompts.RunModal(dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool Tdm1::CanEditCollectionRelations() const {
    // FAvailable is false while the database is disconnected; Active and not IsEmpty together
    // guarantee a current collection row to edit.
    return FAvailable && FQryEditCollection->Active() && !FQryEditCollection->IsEmpty();
}

bool Tdm1::CanEditItemRelations() const { return FAvailable && FQryEditItem->Active() && !FQryEditItem->IsEmpty(); }

bool Tdm1::PostOwner(TDataSet* list) {
    // Relation rows may only name a row the database holds.
    return list->Active() && !list->IsEmpty() && PostLists({list});
}

// Returns true once the user confirmed the dialog, even if the write then failed, so the Manage...
// callers still refresh the views to show what the database holds.
bool Tdm1::EditAssignment(const TAssignment& assignment) {
    TDBDualListDialog dialog(*FDatabase);
    dialog.Title = assignment.Title;
    dialog.Parent = FDialogParent;
    dialog.SourceQuery = assignment.SourceSql;
    dialog.DestQuery = assignment.DestSql;
    // Both lists get identical parameters: the current project and the owner id.
    const TDBDualListDialog::TParams params{{"project_id", CurrentProjectId()},
                                            {assignment.OwnerParam, assignment.Owner}};
    dialog.SourceParams = params;
    dialog.DestParams = params;
    // A failure while loading or running the dialog is shown and nothing is written.
    try {
        if (!dialog.Execute([this](QDialog& d) { return RunModal(d); })) return false;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
    try {
        WriteAssignment(assignment, dialog.Lists());
    } catch (const std::exception& e) {
        FPrompts.ShowError(tr("The changes could not be written; nothing was changed.") + QLatin1Char('\n') +
                           QString::fromLocal8Bit(e.what()));
    }
    return true;
}

// Deletes run before inserts. With no differences the connection is not touched and nothing is
// thrown, even when the database is closed.
void Tdm1::WriteAssignment(const TAssignment& assignment, const TDualLists& lists) {
    const std::vector<int32_t> deletes = lists.Deletes();
    const std::vector<int32_t> inserts = lists.Inserts();
    if (deletes.empty() && inserts.empty()) return;
    if (!FAvailable) throw EKestError(kDatabaseClosedText);
    FDatabase->Connect();
    // All or nothing: a transaction left uncommitted rolls back when it goes.
    TFbTransaction transaction(*FDatabase, TFbTransactionKind::ftReadWrite);
    // One prepared query is reused for every id. Example: deletes {4,7} and inserts {9} run DELETE
    // twice (owner,4 then owner,7), INSERT once (owner,9), then one commit. If the INSERT throws,
    // Commit is skipped and the two deletes are rolled back too.
    const auto run = [&](const std::string& sql, const std::vector<int32_t>& ids) {
        if (ids.empty()) return;
        TFbQuery query(*FDatabase, transaction, sql);
        for (const int32_t id : ids) {
            query.SetInteger(assignment.OwnerParam, assignment.Owner);
            query.SetInteger(assignment.EntryParam, id);
            query.Execute();
            // Closed after each execution so the same query can be executed again with the next
            // id.
            query.Close();
        }
    };
    run(assignment.DeleteSql, deletes);
    run(assignment.InsertSql, inserts);
    transaction.Commit();
}

bool Tdm1::EditCollectionItems() {
    // No dialog when the database is closed or the collection's pending row could not be posted,
    // because the relation rows must name a stored collection.
    if (!FAvailable || !PostOwner(FQryEditCollection)) return false;
    TAssignment a;
    a.Title = tr("Items for ") + Quoted(FQryEditCollection->AsString("COLLECTION_NAME"));
    a.SourceSql =
        "SELECT DATA_ID, DATA_NAME FROM CMS_DATA D where fk_project_id=:project_id and data_id not in (select "
        "fk_data_id from cms_collection_data where fk_collection_id=:collection_id) order by data_name";
    a.DestSql =
        "SELECT DATA_ID, DATA_NAME FROM CMS_DATA where fk_project_id=:project_id and data_id in (select fk_data_id "
        "from cms_collection_data where fk_collection_id=:collection_id) order by data_name";
    a.OwnerParam = "collection_id";
    // Read after PostOwner, so a newly posted collection contributes its stored id.
    a.Owner = CurrentCollectionId();
    a.EntryParam = "data_id";
    a.DeleteSql = kDeleteCollectionData;
    a.InsertSql = kInsertCollectionData;
    return EditAssignment(a);
}

bool Tdm1::EditItemCollections() {
    // Mirror of EditCollectionItems: same delete and insert statements, with owner and entry
    // parameters swapped.
    if (!FAvailable || !PostOwner(FQryEditItem)) return false;
    TAssignment a;
    a.Title = tr("Collections for ") + Quoted(FQryEditItem->AsString("DATA_NAME"));
    a.SourceSql =
        "SELECT COLLECTION_ID, COLLECTION_NAME FROM CMS_COLLECTION where fk_project_id=:project_id and collection_id "
        "not in (select fk_collection_id from cms_collection_data where fk_data_id=:data_id) order by "
        "COLLECTION_NAME";
    a.DestSql =
        "SELECT COLLECTION_ID, COLLECTION_NAME FROM CMS_COLLECTION where fk_project_id=:project_id and collection_id "
        "in (select fk_collection_id from cms_collection_data where fk_data_id=:data_id) order by COLLECTION_NAME";
    a.OwnerParam = "data_id";
    a.Owner = CurrentItemId();
    a.EntryParam = "collection_id";
    a.DeleteSql = kDeleteCollectionData;
    a.InsertSql = kInsertCollectionData;
    return EditAssignment(a);
}

bool Tdm1::EditCollectionTemplates() {
    if (!FAvailable || !PostOwner(FQryEditCollection)) return false;
    TAssignment a;
    a.Title = tr("Templates for ") + Quoted(FQryEditCollection->AsString("COLLECTION_NAME"));
    // Templates use the shared prepared statements: 5 and 6 for the two lists, 7 for insert, 8 for
    // delete.
    a.SourceSql = PreparedStatements[5];
    a.DestSql = PreparedStatements[6];
    a.OwnerParam = "collection_id";
    a.Owner = CurrentCollectionId();
    a.EntryParam = "template_id";
    a.InsertSql = PreparedStatements[7];
    a.DeleteSql = PreparedStatements[8];
    return EditAssignment(a);
}

void Tdm1::RefreshRelationViews() {
    if (!FAvailable) return;
    // The selected DATA_ID is captured first, because reloading the views through
    // CollectionChanged moves the selection; it stays null without a view or row, and then no
    // Locate is attempted.
    const QVariant selected = FCollectionItemsView ? FCollectionItemsView->FieldByName("DATA_ID") : QVariant();
    CollectionChanged();
    ItemChanged();
    if (!selected.isNull() && FCollectionItemsView && FCollectionItemsView->GetDataSet())
        FCollectionItemsView->GetDataSet()->Locate("DATA_ID", selected.toInt());
}

void Tdm1::ManageCollectionItems() {
    // Refreshes only when the user confirmed; a cancelled or failed-to-open dialog leaves the
    // views as they were.
    if (EditCollectionItems()) RefreshRelationViews();
}

void Tdm1::ManageItemCollections() {
    if (EditItemCollections()) RefreshRelationViews();
}

void Tdm1::ManageCollectionTemplates() {
    if (EditCollectionTemplates()) RefreshRelationViews();
}

// Item links ------------------------------------------------------------------------------------

Tdm1::TLinkResult Tdm1::AddItemLink(int32_t detailCollectionId, int32_t detailItemId) {
    // A closed database or a view that was never set up also yields lrNoMaster.
    if (!FAvailable || !FCollectionItemsView) return TLinkResult::lrNoMaster;
    const QVariant masterItem = FCollectionItemsView->FieldByName("DATA_ID");
    const int32_t masterCollection = CurrentCollectionId();
    // A null DATA_ID means no collection item is selected; 0 means there is no current collection.
    if (masterItem.isNull() || masterCollection == 0) return TLinkResult::lrNoMaster;
    const std::vector<std::pair<std::string, int32_t>> keys = {{"fk_collection_id_master", masterCollection},
                                                               {"fk_data_id_master", masterItem.toInt()},
                                                               {"fk_collection_id_detail", detailCollectionId},
                                                               {"fk_data_id_detail", detailItemId}};
    TLinkResult result = TLinkResult::lrAdded;
    try {
        FDatabase->Connect();
        TFbTransaction transaction(*FDatabase, TFbTransactionKind::ftReadWrite);
        // The four ids are the key: a second link would only be refused.
        TFbQuery exists(*FDatabase, transaction,
                        "select count(*) from cms_data_data where fk_collection_id_master=:fk_collection_id_master "
                        "and fk_data_id_master=:fk_data_id_master and fk_collection_id_detail=:fk_collection_id_detail "
                        "and fk_data_id_detail=:fk_data_id_detail");
        // The count and the insert take the same four named parameters, so one key list feeds
        // both.
        for (const auto& [name, value] : keys) exists.SetInteger(name, value);
        exists.Execute();
        // When Fetch returns no row, the code treats the link as absent and inserts it.
        if (exists.Fetch() && exists.AsInteger(0) > 0) {
            result = TLinkResult::lrExists;
        } else {
            TFbQuery insert(*FDatabase, transaction, PreparedStatements[3]);
            for (const auto& [name, value] : keys) insert.SetInteger(name, value);
            insert.Execute();
        }
        exists.Close();
        // Committed in the lrExists case as well; only the count ran then.
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowException(e);
        // Any failure, including the commit, is shown, and the views are not refreshed.
        result = TLinkResult::lrFailed;
    }
    // Only a new link reloads the item-link views; lrExists leaves them unchanged.
    if (result == TLinkResult::lrAdded) CollectionItemChanged();
    return result;
}

bool Tdm1::RemoveItemLink() {
    // False without a links view, its dataset or a current link row.
    if (!FAvailable || !FItemLinksView || !FItemLinksView->GetDataSet() || FItemLinksView->GetDataSet()->IsEmpty())
        return false;
    TDataSet& links = *FItemLinksView->GetDataSet();
    // A link may carry a title and a place in the sequence that adding it
    // again cannot bring back: ask first.
    if (!FPrompts.AskYesNo || !FPrompts.AskYesNo(tr("Remove the link to %1?").arg(Quoted(links.AsString("DATA_NAME")))))
        return false;
    try {
        // The four key columns of the current link row identify it. ExecuteStatement commits the
        // delete itself.
        ExecuteStatement(
            "delete from cms_data_data where fk_collection_id_master=:fk_collection_id_master and "
            "fk_data_id_master=:fk_data_id_master and fk_collection_id_detail=:fk_collection_id_detail and "
            "fk_data_id_detail=:fk_data_id_detail",
            {{"fk_collection_id_master", links.AsInteger("FK_COLLECTION_ID_MASTER")},
             {"fk_data_id_master", links.AsInteger("FK_DATA_ID_MASTER")},
             {"fk_collection_id_detail", links.AsInteger("FK_COLLECTION_ID_DETAIL")},
             {"fk_data_id_detail", links.AsInteger("FK_DATA_ID_DETAIL")}});
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
    CollectionItemChanged();
    return true;
}

void Tdm1::EditItemLinks() {
    // The picker needs an editable collection with a stored row, so a pending collection edit is
    // posted first.
    if (!CanEditCollectionRelations() || !PostOwner(FQryEditCollection)) return;
    TEditItemLinksForm form(*this, FDialogParent);
    try {
        // Open errors are shown and the form is not run.
        form.Open();
    } catch (const std::exception& e) {
        ShowException(e);
        return;
    }
    // The dialog's result is not used; links are added and removed while it is open.
    RunModal(form);
    form.Release();
}

}  // namespace kl
