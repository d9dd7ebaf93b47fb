// Opening benchmark of the editor: a project of 10,000 web items (RTF texts
// like a rich-edit control writes them) and 20 pages. Measures, in a fresh
// process, the time from process start to the main window showing the items
// grid with all rows, and the peak resident memory.
//
//   editor_open_bench            seeds a temporary database and measures
//   editor_open_bench open <db>  (internal) the measured run
//
// Build it in Release: cmake --build <build> --target editor_open_bench
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/NewDatabase.h"
#include "bench/OpenedEditor.h"
#include "db/firebird/FbDatabase.h"
#include "editor/MainWindow.h"

namespace {

// This is the number of seeded items, the row count Measure waits for, and the count it requires
// for exit status 0.
constexpr int kItems = 10000;
constexpr int kPages = 20;

// Seconds since this process started (from /proc, so loading the program
// and its libraries counts too).
double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22 (starttime, clock ticks after boot) follows the ")" of the name.
    std::istringstream rest(content.substr(content.rfind(')') + 2));
    std::string field;
    // The stream starts at field 3, because the "+ 2" skips the ")" and its space. Nineteen reads
    // (i = 3..21) discard fields 3 to 21, so the next read is field 22.
    for (int i = 3; i < 22; ++i) rest >> field;
    unsigned long long startTicks = 0;
    rest >> startTicks;
    timespec now{};
    // CLOCK_BOOTTIME counts from boot, like starttime, so both share a base. With 1000.5 s now,
    // 95000 ticks and 100 ticks/s, the result is 1000.5 − 950 = 50.5 s.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
           static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Creates 20 pages, the collection NEWS shown on page 1, and every item as a member of it. All of
// this happens in one transaction, committed once at the end.
void Seed(const std::string& file) {
    kl::bench::TNewDatabase project(file);
    kl::TFbDatabase& db = project.Db;
    kl::TFbTransaction& tr = project.Tr;
    project.Execute(
        "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (1, 'Big', 'http://example.org/')");
    kl::TFbQuery page(db, tr,
                      "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) "
                      "VALUES (:ID, 1, :NAME, :NAME, :BODY)");
    for (int i = 1; i <= kPages; ++i) {
        page.SetInteger("ID", i);
        page.SetText("NAME", "page" + std::to_string(i) + ".html");
        page.SetText("BODY", "<h1>Page " + std::to_string(i) + "</h1>\r\n%NEWS_LIST%\r\n%FOOTER%");
        page.Execute();
    }
    project.Execute(
        "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, "
        "FK_PAGE_ID) VALUES (1, 1, 'NEWS', 'News', 1)");
    kl::TFbQuery item(db, tr,
                      "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_DATETIME, DATA_URL, DATA_FILE, "
                      "DATA_ABSTRACT, DATA_TEXT) VALUES (:ID, 1, :NAME, :WHEN, :URL, '', :ABSTRACT, :TEXT)");
    kl::TFbQuery member(db, tr, "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (1, :ID)");
    for (int i = 1; i <= kItems; ++i) {
        const std::string n = std::to_string(i);
        item.SetInteger("ID", i);
        item.SetText("NAME", "News item " + n);
        // The value is in days, so each item is one hour after the previous one. For example, item
        // 24 lies one day after item 0 would.
        item.SetDateTime("WHEN", 45000.0 + i / 24.0);
        // Only every third item (3, 6, 9, …) gets a URL; the rest get an empty string.
        item.SetText("URL", i % 3 == 0 ? "http://example.org/" + n : "");
        item.SetText("ABSTRACT", "Short description of item " + n);
        item.SetText("TEXT",
                     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl "
                     ";\\red0\\green0\\blue255;}\r\n"
                     "\\viewkind4\\uc1\\pard\\f0\\fs20 Item " +
                         n +
                         " of the news: \\b bold\\b0 , \\i italic\\i0 , caf\\'e9 and a link to "
                         "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt{\\cf1\\ul "
                         "example\\cf0\\ulnone}}}.\\par\r\n"
                         "A second paragraph with some more text so the item is of a usual size.\\par\r\n}\r\n");
        item.Execute();
        member.SetInteger("ID", i);
        member.Execute();
    }
    tr.Commit();
}

// Runs in the child process. The editor constructor returns once the items grid reports at least
// kItems rows, or after 60 s.
int Measure(int argc, char* argv[], const std::string& file) {
    QApplication app(argc, argv);
    kl::bench::TOpenedEditor editor(file, kl::bench::BenchPrompts(), [](const kl::TMainForm& shown) {
        return shown.GridItems()->model()->rowCount() >= kItems;
    });
    kl::TMainForm& window = editor.Window;
    window.MainTabs()->setCurrentIndex(3);
    QApplication::processEvents();
    window.GridItems()->repaint();
    // The time is read only after the tab switch, the pending events and an immediate repaint of
    // the items grid, so that drawing is included.
    const double seconds = SecondsSinceProcessStart();
    rusage usage{};
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives whole megabytes, truncated.
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "items shown: " << window.GridItems()->model()->rowCount() << "\n"
              << "pages: " << window.GridPages()->model()->rowCount() << "\n"
              << "start to items grid: " << static_cast<int>(seconds * 1000) << " ms\n"
              << "peak resident memory: " << usage.ru_maxrss / 1024 << " MB\n";
    // If the 60 s guard ran out before all rows arrived, the count differs and the run fails with
    // 1.
    return window.GridItems()->model()->rowCount() == kItems ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Set before any application object exists. Child processes inherit the process environment,
    // so the measured runs are offscreen too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    try {
        // Checked before QCoreApplication is created, because Measure makes its own QApplication
        // and a process may hold only one.
        if (argc == 3 && std::string(argv[1]) == "open") return Measure(argc, argv, argv[2]);
        QCoreApplication app(argc, argv);
        // The temporary folder, and the database in it, is removed only when main returns, after
        // all three child runs.
        QTemporaryDir dir;
        const std::string file = dir.path().toStdString() + "/KestLoomz.gdb";
        const auto t0 = std::chrono::steady_clock::now();
        Seed(file);
        std::cout
            << "seeded " << kItems << " items, " << kPages << " pages in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()
            << " ms\n";
        int status = 0;
        for (int run = 1; run <= 3; ++run) {
            std::cout << "run " << run << ":\n" << std::flush;
            // Each run is a fresh process, so startup and library loading are measured every time.
            // QProcess::execute blocks until the child ends and returns its exit code, or a
            // negative value if it could not start or crashed. OR-ing keeps status nonzero if any
            // run failed.
            status |= QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                        {QStringLiteral("open"), QString::fromStdString(file)});
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
