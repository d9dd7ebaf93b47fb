// TWebFactory::Load: the project read in ten numbered steps.
#include <functional>

#include "builder/ConsoleLog.h"
#include "builder/site/LoadStatements.h"
#include "builder/site/Placeholders.h"
#include "builder/site/WebFactory.h"
#include "common/Cp1252.h"
#include "common/KestError.h"
#include "db/firebird/FbDatabase.h"

namespace kl {
namespace {

// Runs the prepared statement with its bound parameters and calls `row` for
// every row, closing the cursor (not the transaction) afterwards.
void ForEachRow(TFbQuery& query, const std::function<void()>& row) {
    // The cursor is closed on both paths because every step reuses one query object; rethrowing
    // after Close leaves it ready for the next Prepare, while the transaction stays open for the
    // later steps.
    query.Execute();
    try {
        while (query.Fetch()) row();
    } catch (...) {
        query.Close();
        throw;
    }
    query.Close();
}

// Steps whose failure is logged and skipped; the model keeps what they made.
void GuardedStep(int number, const std::function<void()>& step) {
    // Only std::exception is caught, so any other thrown type still leaves Load; rows added before
    // the failure stay in the model, and the rest of that step's rows are skipped.
    try {
        step();
    } catch (const std::exception& e) {
        // The number is joined without a space, so step 4 failing with "x" logs "Part4 x".
        LogError("Part" + std::to_string(number) + " " + e.what());
    }
}

std::string Text(const TFbQuery& q, const char* column) { return q.AsText(column); }

}  // namespace

// Needs the builder's database and transaction, and throws if either is missing; one query object
// serves all ten steps, so each step prepares its own statement before binding parameters.
void TWebFactory::Load() {
    TFbDatabase* database = FBuilder.Database();
    TFbTransaction* transaction = FBuilder.Transaction();
    if (!database || !transaction) throw EKestError("No database connection");
    TFbQuery query(*database, *transaction);
    const int32_t projectId = FBuilder.ProjectId();
    // Every row of a query whose one parameter is the project.
    const auto forEachProjectRow = [&](const char* sql, const std::function<void()>& row) {
        // Prepare comes before the bind, so "project_id" is set on the statement just prepared and
        // not on the previous step's.
        query.Prepare(sql);
        query.SetInteger("project_id", projectId);
        ForEachRow(query, row);
    };

    Log("--- Load started ---");

    // Part 1: project and pages (a failure ends the run).
    Log("Entering Part 1");
    // If the project query yields more than one row, the last row's values remain; no row at all
    // ends the load at the throw below.
    bool found = false;
    forEachProjectRow(LoadSql::kProject, [&] {
        found = true;
        // A null page reference becomes 0, which then marks a page as home only if some page has
        // id 0.
        HomePageId = query.IsNull("FK_PAGE_ID") ? 0 : query.AsInteger("FK_PAGE_ID");
        RemoteRoot = Text(query, "REMOTE_ROOT");
        ProjectName = Text(query, "PROJECT_NAME");
    });
    if (!found) throw EKestError("Project " + std::to_string(projectId) + " does not exist");
    forEachProjectRow(LoadSql::kPages, [&] {
        auto page = std::make_unique<TWebPage>();
        page->Id = query.AsInteger("PAGE_ID");
        page->Title = Text(query, "PAGE_TITLE");
        page->Name = Text(query, "PAGE_NAME");
        page->Body = TrimText(Text(query, "PAGE_BODY"));
        page->Keywords = Text(query, "PAGE_KEYWORDS");
        page->Abstract = Text(query, "PAGE_ABSTRACT");
        page->HeadTags = TrimText(Text(query, "PAGE_HEADTAGS"));
        page->IsHomePage = page->Id == HomePageId;
        TWebPage& added = Pages.Add(std::move(page));
        // The first page becomes HomePage and is replaced by the page whose id matches: with pages
        // 5 and 8 and HomePageId 8, HomePage is 5, then 8; with no match it stays the first page.
        if (!HomePage || added.IsHomePage) HomePage = &added;
    });

    // Part 2: collections.
    Log("Entering Part 2");
    GuardedStep(2, [&] {
        forEachProjectRow(LoadSql::kCollections, [&] {
            auto collection = std::make_unique<TWebCollection>();
            // Wired while the unique_ptr still owns it; after the move into Collections it is
            // empty.
            Attach(*collection);
            collection->Code = TrimText(Text(query, "COLLECTION_CODE"));
            collection->Data.Id = query.AsInteger("COLLECTION_ID");
            collection->Data.Name = Text(query, "COLLECTION_NAME");
            collection->Data.Abstract = Text(query, "COLLECTION_ABSTRACT");
            collection->Data.Text = Text(query, "COLLECTION_TEXT");
            const int32_t sortBy = query.AsInteger("COLLECTION_SORTBY");
            // Values outside 0..2 fall back to 0, so 5 and -1 both become 0; SortBy picks the
            // member statement in Part 6.
            collection->SortBy = (sortBy >= 0 && sortBy <= 2) ? uint8_t(sortBy) : 0;
            // Only exactly 1 means descending; 0, 2 or any other value sorts ascending.
            collection->SortDescending = query.AsInteger("COLLECTION_SORTDESC") == 1;
            TWebCollection& added = Collections.Add(std::move(collection));
            // The collection is already in Collections when the page is looked up, so if ById
            // throws it stays without a page and Part 2 ends there.
            if (!query.IsNull("FK_PAGE_ID")) added.Data.Page = &Pages.ById(query.AsInteger("FK_PAGE_ID"));
        });
    });

    // Part 3: items (a failure ends the run).
    Log("Entering Part 3");
    // Unguarded: a failure here leaves Load, since Parts 6, 9 and 10 look items up by key.
    forEachProjectRow(LoadSql::kItems, [&] {
        auto item = std::make_unique<TWebItem>();
        Attach(*item);
        const int32_t id = query.AsInteger("DATA_ID");
        TWebData& d = item->Data;
        d.Id = id;
        d.Name = Text(query, "DATA_NAME");
        d.Version = Text(query, "DATA_VERSION");
        // A null date is stored as 0.
        d.DateTime = query.IsNull("DATA_DATETIME") ? 0 : query.AsDateTime("DATA_DATETIME");
        d.Url = Text(query, "DATA_URL");
        d.FileData.SetFileName(Text(query, "DATA_FILE"));
        d.Abstract = Text(query, "DATA_ABSTRACT");
        d.Text = Text(query, "DATA_TEXT");
        // Keyed by the decimal id, so id 7 is stored under "7", the form later steps build with
        // std::to_string.
        Items.Add(std::to_string(id), std::move(item));
    });

    // Part 4: templates.
    Log("Entering Part 4");
    GuardedStep(4, [&] {
        forEachProjectRow(LoadSql::kTemplates, [&] {
            auto tmpl = std::make_unique<TWebTemplate>();
            tmpl->Name = Text(query, "TEMPLATE_NAME");
            tmpl->Header = Text(query, "TEMPLATE_HEADER");
            tmpl->Body = Text(query, "TEMPLATE_BODY");
            tmpl->Footer = Text(query, "TEMPLATE_FOOTER");
            Attach(*tmpl);
            // Keyed by the decimal template id, matching the lookup in Part 7.
            Templates.Add(std::to_string(query.AsInteger("TEMPLATE_ID")), std::move(tmpl));
        });
    });

    // Part 5: snippets.
    Log("Entering Part 5");
    GuardedStep(5, [&] {
        forEachProjectRow(LoadSql::kSnippets, [&] {
            auto snippet = std::make_unique<TWebSnippet>();
            snippet->Name = Text(query, "SNIPPET_NAME");
            snippet->Text = Text(query, "SNIPPET_TEXT");
            Snippets.Add(std::move(snippet));
        });
    });

    // Part 6: the members of each collection, sorted.
    Log("Entering Part 6");
    // The guard wraps the whole loop, so one collection's failure also skips every collection
    // after it.
    GuardedStep(6, [&] {
        for (std::size_t c = 0; c < Collections.Count(); ++c) {
            TWebCollection& collection = Collections[c];
            // Each collection gets a statement built from its own sort settings, hence Prepare
            // inside the loop.
            query.Prepare(LoadSql::CollectionMembers(collection.SortBy, collection.SortDescending));
            query.SetInteger("collection_id", collection.Data.Id);
            ForEachRow(query, [&] {
                TWebItem& item = Items.ByKey(std::to_string(query.AsInteger("FK_DATA_ID")));
                // An item in several collections keeps the page of the last collection processed.
                item.Data.Page = collection.Data.Page;
                collection.AddItem(item);
            });
        }
    });

    // Part 7: the templates of each collection.
    Log("Entering Part 7");
    GuardedStep(7, [&] {
        // The statement is the same for every collection, so it is prepared once and only rebound
        // per collection.
        query.Prepare(LoadSql::kCollectionTemplates);
        for (std::size_t c = 0; c < Collections.Count(); ++c) {
            TWebCollection& collection = Collections[c];
            query.SetInteger("collection_id", collection.Data.Id);
            ForEachRow(query, [&] {
                TWebTemplate& tmpl = Templates.ByKey(std::to_string(query.AsInteger("FK_TEMPLATE_ID")));
                StyledCollections.Add(collection, tmpl);
            });
        }
    });

    // Part 8: report what each collection contains.
    Log("Entering Part 8");
    GuardedStep(8, [&] {
        for (std::size_t c = 0; c < Collections.Count(); ++c) {
            const TWebCollection& collection = Collections[c];
            // Names are held as Windows-1252 and converted only for the log; the check walks every
            // item for every collection.
            Log("Collection \"" + Cp1252ToUtf8(collection.Code) + "\" contains:");
            for (std::size_t i = 0; i < Items.Count(); ++i) {
                if (collection.Contains(&Items[i])) Log(Cp1252ToUtf8(Items[i].Data.Name));
            }
        }
    });

    // Part 9: the items that refer to others.
    Log("Entering Part 9");
    GuardedStep(9, [&] {
        forEachProjectRow(LoadSql::kReferringItems, [&] {
            // Collection and item come from the master ids of the referring row.
            TWebCollection& collection = Collections.getItem(query.AsInteger("FK_COLLECTION_ID_MASTER"));
            TWebItem& item = Items.ByKey(std::to_string(query.AsInteger("FK_DATA_ID_MASTER")));
            ItemLinks.Add(std::make_unique<TWebItemLink>(collection, item));
        });
    });

    // Part 10: the references of each referring item (a failure ends the run).
    Log("Entering Part 10");
    // Not a GuardedStep: the failure is logged in the same "PartN" form and rethrown, so Load
    // fails.
    try {
        query.Prepare(LoadSql::kReferences);
        for (std::size_t l = 0; l < ItemLinks.Count(); ++l) {
            TWebItemLink& link = ItemLinks[l];
            // Both ids are rebound for every link on the once-prepared statement.
            query.SetInteger("collection_id", link.Collection->Data.Id);
            query.SetInteger("data_id", link.Item->Data.Id);
            ForEachRow(query, [&] {
                auto entry = std::make_unique<TWebCollectionItem>();
                entry->Collection = &Collections.getItem(query.AsInteger("FK_COLLECTION_ID_DETAIL"));
                entry->Item = &Items.ByKey(std::to_string(query.AsInteger("FK_DATA_ID_DETAIL")));
                entry->LinkInfo = Text(query, "DATA_LINKINFO");
                link.Add(std::move(entry));
            });
        }
    } catch (const std::exception& e) {
        LogError(std::string("Part10 ") + e.what());
        throw;
    }
    Log("Leaving Part 10");

    Log("--- Load complete ---");
}

}  // namespace kl
