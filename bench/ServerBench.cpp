// The shared database's figures, on a private Firebird server started here
// (testing/FirebirdServer.h):
//  1. the build of one project from the embedded file and from the server,
//     side by side (the same database file, so the same project);
//  2. how long an editor's post waits while a build reads through the
//     server, against posts with no build running. A post is the editor's
//     own path: the row cache's update, checked against the row read again
//     with a lock, in a transaction of its own.
//
//   server_bench <LoomzBuilder> <project database file> [runs]
//
// The database file must hold project 1 (bench/builder_gen makes one). Not
// run by ctest; bench/server.sh runs it on the 10k-item project.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "editor/data/RowCache.h"
#include "editor/data/RowStore.h"
#include "testing/FirebirdServer.h"
#include "testing/ProgramRun.h"
#include "testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct TStats {
    std::vector<double> Values;
    void Print(const char* what) {
        if (Values.empty()) return;
        std::sort(Values.begin(), Values.end());
        const auto at = [&](double q) { return Values[static_cast<size_t>(q * double(Values.size() - 1))]; };
        std::printf("%-28s %6zu posts  median %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", what, Values.size(), at(0.5),
                    at(0.95), Values.back());
    }
};

// Posts the first page's title again and again until `stop`, timing each.
TStats Posts(kl::TFbDatabase& database, const std::atomic<bool>& stop, int atLeast) {
    kl::TRowStore store(database);
    std::vector<kl::TField> fields;
    std::vector<kl::TRow> rows;
    store.ReadAll("select * from CMS_PAGE where fk_project_id = 1 order by page_id", {}, fields, rows);
    kl::TRowCache cache("QryEditPage");
    cache.SetUpdateTable("CMS_PAGE", "PAGE_ID");
    cache.Load(fields, rows);
    cache.SetCurrent(0);
    const int title = cache.FindField("PAGE_TITLE");
    TStats stats;
    for (int n = 0; !stop || n < atLeast; ++n) {
        cache.Edit();
        cache.SetBufferValue(title, std::string("Post ") + std::to_string(n));
        cache.PostBuffer();
        bool reshaped = false;
        const auto start = Clock::now();
        const bool written = cache.ApplyUpdates(
            store,
            [](kl::TUpdateKind, const std::string& m, const kl::TRow&) {
                std::cerr << "post refused: " << m << '\n';
                return kl::TReconcileAction::raCancel;
            },
            reshaped);
        stats.Values.push_back(Millis(Clock::now() - start));
        if (!written) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "Usage: server_bench <LoomzBuilder> <project database file> [runs]\n";
        return 2;
    }
    const fs::path builder = fs::absolute(argv[1]);
    const fs::path source = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    kl::test::TFirebirdServer* server = kl::test::TFirebirdServer::Shared();
    if (server == nullptr) {
        std::cerr << kl::test::TFirebirdServer::Unavailable() << '\n';
        return 1;
    }
    kl::test::TTempFolder work;
    fs::create_directories(work.Path() / "bin");
    fs::create_directories(work.Path() / "db");
    fs::create_directories(work.Path() / "www/Bench");
    fs::copy_file(source, work.Path() / "db/KestLoomz.gdb");
    const fs::path served = server->DatabaseFolder() / "bench.fdb";
    fs::copy_file(source, served);
    struct stat folder {};
    if (::stat(server->DatabaseFolder().c_str(), &folder) == 0 &&
        ::chown(served.c_str(), folder.st_uid, folder.st_gid) != 0) {
        std::cerr << "cannot hand the copy to the server's user\n";
        return 1;
    }
    const std::string database = server->Path("bench.fdb");
    const std::vector<std::string> environment = {"LOOMZBUILDER_PAUSES=0,0",
                                                  std::string("ISC_PASSWORD=") + kl::test::TFirebirdServer::kPassword};
    const std::string site = (work.Path() / "www/Bench/").string();
    const auto build = [&](bool onServer) {
        // A fresh output folder, as the editor makes it before each build.
        fs::remove_all(site);
        fs::create_directories(site);
        std::vector<std::string> args;
        if (onServer) args = {"--database", database, "--user", "SYSDBA"};
        args.push_back("1");
        args.push_back(site);
        const kl::test::TProgramRun run = kl::test::RunProgram(builder, args, work.Path() / "bin", environment);
        if (run.Status != 0) std::cerr << "build failed: " << run.Err << '\n';
        return run.Seconds;
    };

    std::printf("%-10s %10s %10s   (wall seconds per build, best of %d; the site is rewritten each time)\n", "run",
                "embedded", "server", runs);
    double bestEmbedded = 1e9, bestServer = 1e9;
    for (int r = 0; r < runs; ++r) {
        const double e = build(false);
        const double s = build(true);
        bestEmbedded = std::min(bestEmbedded, e);
        bestServer = std::min(bestServer, s);
        std::printf("%-10d %10.2f %10.2f\n", r + 1, e, s);
    }
    std::printf("%-10s %10.2f %10.2f\n", "best", bestEmbedded, bestServer);

    kl::TFbConnectParams params;
    params.Database = database;
    params.Password = kl::test::TFirebirdServer::kPassword;
    params.CharSet = "WIN1252";
    params.Provider = kl::TFbProvider::fpServer;
    kl::TFbDatabase editor(params);
    std::atomic<bool> stop{true};
    TStats quiet = Posts(editor, stop, 100);
    quiet.Print("no build running");
    stop = false;
    std::thread running([&] {
        build(true);
        stop = true;
    });
    TStats busy = Posts(editor, stop, 1);
    running.join();
    busy.Print("while a build runs");
    return 0;
}
