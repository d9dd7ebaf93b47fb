/*
 * Prints a project's output folder, or the path of its home page file, for a given project id. The
 * arguments are parsed and the id is validated before the database is opened. One read-only
 * snapshot serves both the project query and the page query. The folder comes from
 * ProjectOutputFolder applied to the project's name.
 */
#include "db/tools/ProjectFolderTool.h"

#include <charconv>

#include "common/KestError.h"
#include "db/ProjectFolders.h"
#include "db/firebird/FbDatabase.h"

namespace kl {

namespace {

constexpr const char* kUsage =
    "Usage: kl-projectfolder [--database FILE] [--home] <project id>\n"
    "Prints the output folder of a project (with --home: its home page file).\n";

}  // namespace

int RunProjectFolder(const std::vector<std::string>& args, const std::filesystem::path& programFolder,
                     std::ostream& out, std::ostream& err) {
    std::string database(kDatabasePath);
    bool home = false;
    std::string idText;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--database" && i + 1 < args.size()) {
            database = args[++i];
        } else if (args[i] == "--home") {
            home = true;
        } else if (!args[i].empty() && args[i][0] != '-' && idText.empty()) {
            idText = args[i];
        } else {
            err << kUsage;
            return 2;
        }
    }
    int32_t id = 0;
    // from_chars refuses a leading "+", an overflow and trailing text: for "12a", end stops at
    // "a", so the id is rejected.
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (idText.empty() || ec != std::errc() || end != idText.data() + idText.size()) {
        err << "Not a project id: \"" << idText << "\"\n" << kUsage;
        return 2;
    }

    try {
        TFbConnectParams params;
        params.Database = database;
        TFbDatabase db(params);
        db.Connect();
        TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
        TFbQuery project(db, tr, "select project_name, fk_page_id from cms_project where project_id = :id");
        project.SetInteger("id", id);
        project.Execute();
        if (!project.Fetch()) throw EKestError("There is no project " + idText);
        const std::string folder = ProjectOutputFolder(programFolder, project.AsText("PROJECT_NAME"));
        if (!home) {
            out << folder << '\n';
            return 0;
        }
        TFbQuery pages(db, tr, "select page_id, page_name from cms_page where fk_project_id = :id");
        pages.SetInteger("id", id);
        pages.Execute();
        const int32_t homeId = project.AsInteger("FK_PAGE_ID");
        std::string homePage;
        while (pages.Fetch()) {
            // The first page fetched is kept until a page whose id equals FK_PAGE_ID replaces it.
            // With pages 3 and 7 and a home id of 7, page 3 is taken and then replaced by page 7.
            if (homePage.empty() || pages.AsInteger(0) == homeId) {
                homePage = pages.AsText(1);
            }
        }
        if (homePage.empty()) throw EKestError("Project " + idText + " has no pages");
        // The page name is written right after the folder, with no separator added.
        out << folder << homePage << '\n';
        return 0;
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return 1;
    }
}

}  // namespace kl
