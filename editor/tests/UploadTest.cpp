// The Upload tab: the scan of the output folder, the list's order, and the
// whole path from a build to a published site against a real FTP server.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "EditorTestSupport.h"
#include "MainWindowFixture.h"
#include "common/DateTime.h"
#include "editor/MainWindow.h"
#include "editor/UploadScan.h"
#include "editor/UploadTab.h"
#include "ftp/gui/CertificateQuestion.h"
#include "ftp/gui/FtpGuiParts.h"
#include "ftp/gui/FtpSettings.h"
#include "ftp/gui/VisualFTP.h"
#include "testing/FtpServerFixture.h"
#include "testing/Programs.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

// Sets both the access and the modification time to the same whole second. AT_SYMLINK_NOFOLLOW
// changes the times of a link itself rather than those of its target. On failure the path is
// printed.
void SetTime(const fs::path& path, time_t unixSeconds) {
    const struct timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The value from UnixTimeToLocal is multiplied by 86400000, the milliseconds in a day, so it is
// treated as a count of days; 1.5 days gives 129600000 ms. The 1e-6 added before floor keeps a
// product that falls a hair short of a whole millisecond from dropping to the one below.
qint64 LocalMsOf(time_t unixSeconds) {
    return static_cast<qint64>(std::floor(UnixTimeToLocal(static_cast<double>(unixSeconds)) * 86400000.0 + 1e-6));
}

// Relative path -> folder, for every file a scan offers.
std::map<std::string, std::string> Scan(const fs::path& root, qint64 since) {
    // A map, so the result compares with the expected map in sorted key order, whatever order the
    // batches came in.
    std::map<std::string, std::string> found;
    // Never set, so the scan always runs to its end.
    std::atomic<bool> stop{false};
    ScanUploadCandidates(
        QString::fromStdString(root.string()), since, stop,
        [&](std::vector<TUploadCandidate> files) {
            for (const auto& f : files) {
                // Turns the absolute candidate path into the key used by the table; for example,
                // root/images/logo.png becomes images/logo.png.
                const std::string rel = fs::path(f.Path.toStdString()).lexically_relative(root).string();
                // A path delivered twice, even in two different batches, fails here before the map
                // would silently merge it.
                EXPECT_EQ(found.count(rel), 0u) << rel;  // each file once
                found[rel] = f.Folder.toStdString();
            }
        },
        2);
    return found;
}

// Each file's time is set against one stamp, and the scan is run twice: once with the stamp as the
// last upload, and once as if nothing had ever been uploaded.
TEST(UploadScan, OffersChangedRegularFilesWithTheirFolders) {
    TTempFolder temp;
    // The root itself is named images and also holds a subfolder images, so a folder is reported
    // relative to the root ("images/"), not by the root's own name.
    const fs::path root = temp.Path() / "images";  // a project named "images"
    const time_t stamp = 1700000000;
    const struct {
        const char* Path;
        time_t Time;
        // An empty string means the root folder.
        const char* Folder;  // null: not offered
    } kFiles[] = {
        {"index.html", stamp + 1, ""},
        {"same.html", stamp, nullptr},  // equal to the stamp
        {"older.html", stamp - 60, nullptr},
        {"images/logo.png", stamp + 1, "images/"},
        {"download/a.zip", stamp + 5, "download/"},
        {"mydownload/b.zip", stamp + 5, "mydownload/"},
        {"images/thumbs/t.png", stamp + 5, "images/thumbs/"},
        {"old/index.html", stamp + 5, "old/"},
        {".git/config", stamp + 5, nullptr},     // hidden folder
        {".page.html.tmp", stamp + 5, nullptr},  // hidden file (a writer's temporary)
    };
    // Each path is written below root, then given its time; the write must come first, since
    // writing would reset the time.
    for (const auto& f : kFiles) {
        temp.Write("images/" + std::string(f.Path), "x");
        SetTime(root / f.Path, f.Time);
    }
    // A link to a folder, absent from the expected map: its contents are not offered a second time
    // through the link.
    fs::create_directory_symlink(root / "images", root / "linked");  // a link to a folder
    // A link to a file is expected at the root like a regular file. Its target, index.html, has
    // the time stamp + 1.
    fs::create_symlink(root / "index.html", root / "alias.html");    // a link to a file
    // A FIFO with a newer time is still not offered, since it is not a regular file.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    SetTime(root / "pipe", stamp + 5);

    // Only entries with a folder are expected, plus the file link, which the table cannot express.
    std::map<std::string, std::string> expected;
    for (const auto& f : kFiles)
        if (f.Folder) expected[f.Path] = f.Folder;
    expected["alias.html"] = "";
    // Passing the stamp itself as the last upload leaves out same.html, so only strictly newer
    // files count.
    EXPECT_EQ(Scan(root, LocalMsOf(stamp)), expected);

    // Never uploaded: everything regular and visible, the old ones too.
    const auto all = Scan(root, std::numeric_limits<qint64>::min());
    // The two additions are same.html and older.html. Links to folders, hidden entries and the
    // pipe stay out even with no upload time.
    EXPECT_EQ(all.size(), expected.size() + 2);
    EXPECT_EQ(all.count("same.html") + all.count("older.html"), 2u);
}

TEST(UploadScan, SortsByEachKeyAsTheListDoes) {
    // The fields are path, folder, modified, size. The cases below confirm this: by size, b (9) <
    // a (20) < B (100).
    const std::vector<TUploadCandidate> files{
        {"/w/b.html", "", 3000, 9}, {"/w/B.html", "images/", 1000, 100}, {"/w/a.html", "download/", 2000, 20}};
    const struct {
        TUploadSortKey Key;
        bool Descending;
        // Index 3 of each path, just after "/w/", is the file name's first letter.
        const char* Order;  // the names' first letters
    } kCases[] = {
        {TUploadSortKey::skName, false, "Bab"},       {TUploadSortKey::skName, true, "baB"},
        {TUploadSortKey::skSize, false, "baB"},       {TUploadSortKey::skSize, true, "Bab"},
        {TUploadSortKey::skModified, false, "Bab"},   {TUploadSortKey::skDestination, false, "baB"},
        {TUploadSortKey::skDestination, true, "Bab"},
    };
    for (const auto& c : kCases) {
        std::vector<TUploadCandidate> sorted = files;
        SortUploadCandidates(sorted, c.Key, c.Descending);
        std::string letters;
        // Collects the first letter of each name after sorting.
        for (const auto& f : sorted) letters += f.Path.toStdString()[3];
        // Names compare byte-wise: 'B' (0x42) sorts before 'a' (0x61), so ascending gives "Bab".
        EXPECT_EQ(letters, c.Order) << static_cast<int>(c.Key) << (c.Descending ? " descending" : "");
    }
}

class UploadTab : public TMainWindowFixture {};

// Unlike the previous test, this one goes through the tab's own list and column clicks.
TEST_F(UploadTab, SortsOnStoredValuesByClickSequenceAndTicksAll) {
    TUploadTab& tab = *Open().Upload();
    Window->MainTabs()->setCurrentWidget(&tab);
    // Nothing is found because the folder was never built, so the list is empty before the entries
    // are added by hand.
    tab.RefreshUploadList();  // the project's folder is not built: nothing found
    while (tab.Scanning()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // With an empty list, the select-all box shows the mixed state.
    EXPECT_EQ(tab.CbxSelectAll()->checkState(), Qt::PartiallyChecked);
    const struct {
        const char* Name;
        const char* Folder;
        qint64 Modified;
        qint64 Size;
    } kEntries[] = {
        {"/w/b.html", "", 3000, 9},
        {"/w/B.html", "images/", 1000, 100},
        {"/w/a.html", "download/", 2000, 20},
    };
    // The entries are added directly, without a scan, so the sort sees exactly these stored
    // values.
    for (const auto& e : kEntries) tab.AddUploadCandidate({e.Name, e.Folder, e.Modified, e.Size});
    const struct {
        TUploadTab::TUploadColumn Click;
        const char* Order;  // first letters of the names, top down
    } kCases[] = {
        {TUploadTab::ucSize, "baB"},         // 9 < 20 < 100: numbers, not texts
        {TUploadTab::ucSize, "Bab"},         // again: descending
        {TUploadTab::ucName, "Bab"},         // byte-wise, case matters
        {TUploadTab::ucName, "baB"},         // descending
        {TUploadTab::ucSize, "Bab"},         // size kept its descending flag
        {TUploadTab::ucName, "baB"},         // and name its own
        {TUploadTab::ucModified, "Bab"},     // times, earliest first
        {TUploadTab::ucDestination, "baB"},  // "" < "download/" < "images/"
    };
    const auto order = [&] {
        std::string letters;
        for (int i = 0; i < tab.lvwUpload()->topLevelItemCount(); ++i)
            letters += tab.lvwUpload()->topLevelItem(i)->text(0).toStdString()[3];
        return letters;
    };
    // A second click on the same column reverses its direction. A click on another column
    // reapplies that column's last direction without flipping it.
    for (const auto& c : kCases) {
        tab.lvwUploadColumnClick(c.Click);
        EXPECT_EQ(order(), c.Order) << "after a click on column " << c.Click;
    }
    // The box: from mixed, the first click ticks all, the next unticks all.
    const auto ticked = [&] {
        int n = 0;
        for (int i = 0; i < tab.lvwUpload()->topLevelItemCount(); ++i)
            n += tab.lvwUpload()->topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    };
    // Unticking one row leaves the list mixed, so the next click on the box must tick all rows
    // rather than untick them.
    tab.lvwUpload()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    tab.CbxSelectAll()->click();
    EXPECT_EQ(tab.CbxSelectAll()->checkState(), Qt::Checked);
    EXPECT_EQ(ticked(), 3);
    tab.CbxSelectAll()->click();
    EXPECT_EQ(tab.CbxSelectAll()->checkState(), Qt::Unchecked);
    EXPECT_EQ(ticked(), 0);
}

TEST_F(UploadTab, ANewScanDropsTheOldOneAndClosingWaitsForIt) {
    TUploadTab& tab = *Open().Upload();
    const fs::path site = Dm->CurrentProjectFolder();
    // This makes 3000 files in 30 folders, f0 to f29. Each folder is created on its first use (i <
    // 30), and each file holds its own number.
    for (int i = 0; i < 3000; ++i) {
        const fs::path folder = site / ("f" + std::to_string(i % 30));
        if (i < 30) fs::create_directories(folder);
        std::ofstream(folder / (std::to_string(i) + ".html")) << i;
    }
    tab.RefreshUploadList();
    // One event pass can hand part of the first scan's batches to the list before the second
    // refresh, which must discard them.
    QApplication::processEvents();  // some of the first scan's files may be handed over
    tab.RefreshUploadList();
    // Upload stays disabled while a scan runs.
    EXPECT_FALSE(Window->ActUpload()->isEnabled());
    EXPECT_TRUE(tab.ListLine()->text().contains("Scanning...")) << tab.ListLine()->text().toStdString();
    QElapsedTimer t;
    t.start();
    while (tab.Scanning() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(tab.Scanning());
    std::set<QString> names;
    for (int i = 0; i < tab.lvwUpload()->topLevelItemCount(); ++i)
        names.insert(tab.lvwUpload()->topLevelItem(i)->text(0));
    // Exactly 3000 rows shows that the dropped scan left nothing behind, and no file was listed
    // twice.
    EXPECT_EQ(tab.lvwUpload()->topLevelItemCount(), 3000);  // each file once
    EXPECT_EQ(names.size(), 3000u);
    // Sorted on the worker by the list's key: names, byte-wise.
    for (int i = 1; i < tab.lvwUpload()->topLevelItemCount(); ++i)
        ASSERT_LT(tab.lvwUpload()->topLevelItem(i - 1)->text(0).toUtf8(),
                  tab.lvwUpload()->topLevelItem(i)->text(0).toUtf8());
    // The status line reports the count once the scan ends.
    EXPECT_TRUE(tab.ListLine()->text().contains("3000")) << tab.ListLine()->text().toStdString();

    tab.RefreshUploadList();
    // The window is destroyed while the third scan is still running.
    Window.reset();  // while the scan runs: it is stopped and waited for
}

TEST_F(UploadTab, ConnectNeedsSettings) {
    TTempFolder config;
    // The current value is saved, then the config folder is pointed at a temporary one, so the
    // settings written below never touch the user's own; it is restored at the end.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path().string()));
    TUploadTab& tab = *Open().Upload();
    int asked = 0;
    // The prompt counts its calls and returns no password, so a case gets as far as asking and
    // then stops.
    tab.PasswordPrompt = [&](const QString&, const QString&) {
        ++asked;
        return std::optional<QString>();
    };
    const struct {
        TFtpSettings Settings;
        const char* Error;  // null: the password is asked
    } kCases[] = {
        {{}, "Please enter the FTP server settings."},
        {{"127.0.0.1", "", "", ""}, "Please enter the FTP server settings for the project"},
        {{"127.0.0.1:99999", "user", "", ""}, "is not valid"},
        {{"127.0.0.1:2121", "user", "", ""}, nullptr},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(WriteFtpSettings(c.Settings));
        // Host and user are cleared between cases, so each Connect reads the settings afresh
        // instead of reusing the previous case's values.
        tab.Client().Host.clear();
        tab.Client().Username.clear();
        Recorder.Errors.clear();
        asked = 0;
        Window->ActConnect()->trigger();
        if (c.Error) {
            ASSERT_EQ(Recorder.Errors.size(), 1u);
            EXPECT_TRUE(Recorder.Errors[0].contains(c.Error)) << Recorder.Errors[0].toStdString();
        } else {
            EXPECT_TRUE(Recorder.Errors.empty());
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(tab.Client().Port, 2121);
        }
    }
    // An encryption this editor cannot do is refused before anything is sent.
    QSettings(SettingsFile(), QSettings::IniFormat).setValue("FTP/Encryption", "Implicit SSL");
    Recorder.Errors.clear();
    asked = 0;
    Window->ActConnect()->trigger();
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].contains("not supported")) << Recorder.Errors[0].toStdString();
    EXPECT_EQ(asked, 0);
    qputenv("XDG_CONFIG_HOME", old);
}

// The real builder, the real server, the settings in a private config folder.
class UploadEndToEnd : public TEditorFixture {
protected:
    void SetUp() override {
        // When SetUp skips, it returns before FOldDir is set, so TearDown finds it empty and
        // leaves the working directory alone.
        if (!fs::exists(ProgramPath("LoomzBuilder"))) GTEST_SKIP() << "LoomzBuilder not built";
        FOldDir = fs::current_path();
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FConfig.Path().string()));
    }
    // The window is destroyed first, then the server is stopped, then the environment and the
    // directory are restored.
    void TearDown() override {
        Window.reset();
        FServer.reset();
        qputenv("XDG_CONFIG_HOME", FOldConfig);
        if (!FOldDir.empty()) fs::current_path(FOldDir);
    }
    TUploadTab& Start(std::vector<std::string> serverOptions = {}) {
        // The server gets the remote folder as its first argument, followed by any options of the
        // test.
        std::vector<std::string> args{FRemote.Path().string()};
        args.insert(args.end(), serverOptions.begin(), serverOptions.end());
        FServer = std::make_unique<ScriptServer>(FtpServerScript(), args);
        // No remote folder is given, so a successful connect puts the remote root at "/".
        EXPECT_TRUE(WriteFtpSettings({QStringLiteral("127.0.0.1:%1").arg(FServer->Port()), "user", "secret", ""}));
        // The builder is linked into Bin(), and Bin() becomes the working directory before the
        // database and the window are made.
        fs::create_symlink(ProgramPath("LoomzBuilder"), Bin() / "LoomzBuilder");
        fs::current_path(Bin());
        MakeDatabase();
        Module();
        Window = std::make_unique<TMainForm>(*Dm);
        Window->SetShowTipsOnShow(false);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        // Three event passes let the freshly shown window process its pending events before the
        // test drives it.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        TUploadTab& tab = *Window->Upload();
        // The prompt hands back the current password, "secret" from the settings, as if the user
        // confirmed it.
        tab.PasswordPrompt = [](const QString&, const QString& current) { return std::optional<QString>(current); };
        return tab;
    }
    // Builds and waits for the list.
    void Build(TUploadTab& tab) {
        // On a failed build, the builder's output is printed.
        ASSERT_TRUE(Window->RunBuild(false)) << Window->LastBuild().Output.toStdString();
        QElapsedTimer t;
        t.start();
        while (tab.Scanning() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(tab.Scanning());
    }
    void ConnectTab(TUploadTab& tab) {
        Window->ActConnect()->trigger();
        ASSERT_TRUE(tab.KWVisualFTP1()->Connected())
            << (Recorder.Errors.empty() ? "" : Recorder.Errors[0].toStdString());
        EXPECT_EQ(tab.RemoteRoot(), "/");
        EXPECT_EQ(Window->ActConnect()->text(), "&Disconnect");
        EXPECT_EQ(Window->ActConnect()->statusTip(), "Disconnect from FTP server");
        EXPECT_TRUE(Window->ActUpload()->isEnabled());
    }
    fs::path Site() const { return Root() / "www" / "Demo Site"; }
    // Relative path -> bytes of every visible regular file below `root`.
    static std::map<std::string, std::string> Tree(const fs::path& root) {
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (name[0] == '.') {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = ReadFile(it->path());
        }
        return files;
    }
    // The list shows absolute paths; they are made relative to Site() so they can be compared with
    // Tree keys.
    std::set<std::string> Listed(const TUploadTab& tab) const {
        std::set<std::string> names;
        for (int i = 0; i < tab.lvwUpload()->topLevelItemCount(); ++i)
            names.insert(fs::relative(tab.lvwUpload()->topLevelItem(i)->text(0).toStdString(), Site()).string());
        return names;
    }
    // The panel's log so far, one line each.
    std::string PanelLog(const TUploadTab& tab) const {
        return tab.KWVisualFTP1()->LogPanel()->Lines().join('\n').toStdString();
    }
    // True when the project's FTP_LAST_UPLOAD is set, that is, when an upload was recorded for it.
    bool Stamped(int project) const {
        return Count("SELECT COUNT(*) FROM CMS_PROJECT WHERE FTP_LAST_UPLOAD IS NOT NULL AND PROJECT_ID=" +
                     std::to_string(project)) == 1;
    }

    std::unique_ptr<TMainForm> Window;
    TTempFolder FRemote, FConfig;
    std::unique_ptr<ScriptServer> FServer;

private:
    fs::path FOldDir;
    QByteArray FOldConfig;
};

TEST_F(UploadEndToEnd, PublishesTheListsProjectAndListsOnlyChangesAfter) {
    TUploadTab& tab = Start();
    fs::create_directories(Site() / "images/thumbs");
    WriteFile(Site() / "images/logo.png", TestBytes(3000, 2));
    // Files written before the build stand in for the site's images.
    WriteFile(Site() / "images/thumbs/logo.png", TestBytes(500, 3));
    Build(tab);
    // The list belongs to project 1, the project that was built.
    ASSERT_EQ(tab.ListProjectId(), 1);
    const auto site = Tree(Site());
    ASSERT_GE(site.size(), 3u);
    std::set<std::string> all;
    for (const auto& [name, bytes] : site) all.insert(name);
    EXPECT_EQ(Listed(tab), all);  // never uploaded: every file
    EXPECT_TRUE(tab.ListLine()->text().contains("Demo Site"));
    // The modified column shows local time in the locale's short format, so a file built just now
    // starts with today's date.
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_TRUE(tab.lvwUpload()->topLevelItem(0)->text(TUploadTab::ucModified).startsWith(today));

    // The user moves to the other project; the list still belongs to the first.
    ASSERT_TRUE(Dm->OpenProjectList(2));
    ConnectTab(tab);
    Window->ActUpload()->trigger();
    EXPECT_TRUE(Recorder.Errors.empty()) << Recorder.Errors[0].toStdString();
    EXPECT_FALSE(tab.KWVisualFTP1()->Connected());  // disconnected after success
    EXPECT_EQ(Tree(FRemote.Path()), site);          // byte-identical, folders kept
    EXPECT_TRUE(Stamped(1));
    EXPECT_FALSE(Stamped(2));
    ASSERT_TRUE(Dm->OpenProjectList(1));
    // After reopening project 1, its last upload time equals the moment the scan started.
    EXPECT_NEAR(Dm->LastUploadTime(), tab.ScanStart(), 1e-9);  // the scan's start, to the ms

    // A rebuild lists exactly the files whose bytes changed.
    Build(tab);
    // A file counts as changed when it is missing on the server or its bytes differ from the
    // uploaded copy.
    std::set<std::string> changed;
    for (const auto& [name, bytes] : Tree(Site()))
        if (!fs::exists(FRemote.Path() / name) || ReadFile(FRemote.Path() / name) != bytes) changed.insert(name);
    EXPECT_EQ(Listed(tab), changed);
    EXPECT_TRUE(tab.ListLine()->text().contains("changed since the last upload on " + today))
        << tab.ListLine()->text().toStdString();
}

TEST_F(UploadEndToEnd, AFolderThatCannotBeEnteredKeepsTransferOff) {
    TUploadTab& tab = Start();
    Build(tab);
    const QString good = ReadSetting("FTP", "Server");
    // Saved with Ok, new settings replace what the client holds at the next Connect.
    tab.ConfigDialog = [&] { return WriteFtpSettings({good, "user", "secret", "missing/site"}); };
    Window->ActSettings()->trigger();
    Window->ActConnect()->trigger();
    // Login succeeds while entering the folder fails: the test expects one error that names the
    // folder, an empty remote root and Upload disabled.
    ASSERT_TRUE(tab.KWVisualFTP1()->Connected());
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].contains("missing/site")) << Recorder.Errors[0].toStdString();
    EXPECT_TRUE(tab.RemoteRoot().isEmpty());
    EXPECT_FALSE(Window->ActUpload()->isEnabled());
    Window->ActUpload()->trigger();  // F6 anyway: nothing is sent
    EXPECT_TRUE(Tree(FRemote.Path()).empty());

    // Once the folder exists on the server, the same steps must upload into it.
    fs::create_directories(FRemote.Path() / "www");
    tab.ConfigDialog = [&] { return WriteFtpSettings({good, "user", "secret", "www"}); };
    // While connected, Connect acts as Disconnect, so a second trigger is needed to log in with
    // the new settings.
    Window->ActConnect()->trigger();  // disconnects
    Window->ActSettings()->trigger();
    Window->ActConnect()->trigger();
    EXPECT_EQ(tab.RemoteRoot(), "/www");
    Window->ActUpload()->trigger();
    EXPECT_EQ(Tree(FRemote.Path() / "www"), Tree(Site()));
    EXPECT_TRUE(Stamped(1));
}

TEST_F(UploadEndToEnd, AFailedUploadStopsAndStampsNothing) {
    // The server refuses writes under images, so the first file there fails with a 550 reply.
    TUploadTab& tab = Start({"--deny", "images"});
    fs::create_directories(Site() / "images");
    WriteFile(Site() / "images/logo.png", TestBytes(3000, 2));
    Build(tab);
    ConnectTab(tab);
    Window->ActUpload()->trigger();
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    const QString message = Recorder.Errors[0];
    EXPECT_TRUE(message.contains("logo.png")) << message.toStdString();
    EXPECT_TRUE(message.contains("550")) << message.toStdString();
    // The message must also say that nothing was marked as uploaded; Stamped(1) confirms it.
    EXPECT_TRUE(message.contains("Nothing was marked as uploaded")) << message.toStdString();
    EXPECT_FALSE(Stamped(1));
    EXPECT_TRUE(tab.KWVisualFTP1()->Connected());  // stays open
    EXPECT_FALSE(fs::exists(FRemote.Path() / "images/logo.png"));
}

TEST_F(UploadEndToEnd, DuringATransferOnlyCancelWorks) {
    // The server is throttled so the 400000-byte file is still in transit when the timer fires.
    TUploadTab& tab = Start({"--throttle", "20000"});
    fs::create_directories(Site() / "download");
    WriteFile(Site() / "download/big.bin", TestBytes(400000, 4));
    Build(tab);
    ConnectTab(tab);
    // The "Cancel the transfer?" question is answered No for now.
    Recorder.Answer = false;  // "Cancel the transfer?" No, at first
    bool checked = false;
    QElapsedTimer t;
    t.start();
    // Upload runs the transfer inside the trigger call, so this timer fires mid-transfer from
    // within it. checked proves that it ran.
    QTimer::singleShot(400, [&] {
        EXPECT_TRUE(tab.Transferring());
        for (QAction* a : {Window->ActConnect(), Window->ActUpload(), Window->ActSettings(), Window->ActBuild(),
                           Window->ActPreview()})
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        QWidget* w = tab.lvwUpload();
        // Each of these shortcuts must be ignored during a transfer: no build starts, the
        // connection stays open and the window refuses to close.
        QTest::keyClick(w, Qt::Key_F5);
        QTest::keyClick(w, Qt::Key_F6);
        QTest::keyClick(w, Qt::Key_F9, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_F9);
        QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
        EXPECT_FALSE(Window->BuildRunning());
        EXPECT_TRUE(tab.KWVisualFTP1()->Connected());
        EXPECT_FALSE(Window->close());
        // The single question comes from the close attempt and was answered No, so the window
        // stays.
        EXPECT_EQ(Recorder.Questions.size(), 1u);
        EXPECT_TRUE(Window->isVisible());
        // Only the panel's Cancel button ends the transfer.
        QTest::mouseClick(tab.KWVisualFTP1()->CancelButton(), Qt::LeftButton);
        checked = true;
    });
    Window->ActUpload()->trigger();
    EXPECT_TRUE(checked);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(tab.Transferring());
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].contains("cancelled")) << Recorder.Errors[0].toStdString();
    EXPECT_FALSE(Stamped(1));
    // After the cancel, Connect is enabled again, and the project is still not stamped.
    EXPECT_TRUE(Window->ActConnect()->isEnabled());
}

// FTPS through the settings against pyftpdlib's TLS handler with a
// certificate made here: an untrusted one is put to the user before the
// user name goes out, and what the user chose holds at the next connect.
TEST_F(UploadEndToEnd, AnUntrustedCertificateIsPutToTheUserBeforeTheLogin) {
    TTempFolder certs, logs;
    const TestCertificate cert = MakeTestCertificate(certs.Path());
    const fs::path log = logs.Path() / "commands.log";
    TUploadTab& tab = Start({"--tls", cert.Cert.string(), cert.Key.string(), "--log", log.string()});
    const QString server = ReadSetting("FTP", "Server");  // "127.0.0.1:port", also the key of its certificate
    ASSERT_TRUE(WriteFtpSettings({server, "user", "secret", "", TFtpEncryption::feExplicitTls}));
    Build(tab);
    // Counts the USER commands the server has logged, one for each login that went out.
    const auto logins = [&] {
        const std::string text = ReadFile(log);
        std::size_t n = 0;
        for (auto at = text.find("<- USER "); at != std::string::npos; at = text.find("<- USER ", at + 1)) ++n;
        return n;
    };
    // The object name of the button to click. Null means no dialog is expected, and any dialog
    // that does appear is rejected.
    const char* answer = nullptr;  // the button the user clicks
    // This handler stands in for the modal dialog: it checks the fingerprint, the subject and that
    // Cancel is the default button, then clicks the named button.
    Recorder.Modal = [&](QDialog& dialog) {
        auto* question = qobject_cast<TCertificateQuestion*>(&dialog);
        EXPECT_NE(question, nullptr);
        if (!question || !answer) return false;
        EXPECT_TRUE(question->Text().contains(QString::fromStdString(cert.Sha256))) << question->Text().toStdString();
        EXPECT_TRUE(question->Text().contains("CN=127.0.0.1")) << question->Text().toStdString();
        EXPECT_TRUE(question->CancelButton()->isDefault());
        EXPECT_EQ(question->AlwaysTrustButton()->text(), "Always trust this certificate for " + server);
        question->findChild<QPushButton*>(answer)->click();
        return question->result() == QDialog::Accepted;
    };
    const struct {
        const char* Answer;
        bool Connected;
        // An empty string still means a pin, and cert.Sha256 is expected; only null means none.
        const char* Pin;  // stored afterwards; null: none
        const char* Logged;
    } kCases[] = {
        {"Cancel", false, nullptr, nullptr},
        {"ConnectOnce", true, nullptr, "accepted for this connection only"},
        {"AlwaysTrust", true, "", "certificate pinned (SHA-256 "},
        {nullptr, true, "", "certificate pinned (SHA-256 "},  // trusted now: nothing is asked
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Answer ? c.Answer : "(no question)");
        answer = c.Answer;
        const int asked = Recorder.ModalRuns;
        const std::size_t before = logins();
        Window->ActConnect()->trigger();
        // A dialog appears only in the cases that give an answer; once the certificate is pinned,
        // nothing is asked.
        EXPECT_EQ(Recorder.ModalRuns, asked + (c.Answer ? 1 : 0));
        EXPECT_TRUE(Recorder.Errors.empty()) << Recorder.Errors[0].toStdString();
        EXPECT_EQ(tab.KWVisualFTP1()->Connected(), c.Connected);
        // A cancelled case adds no USER line, so the user name goes out only after the certificate
        // is accepted.
        EXPECT_EQ(logins(), before + (c.Connected ? 1 : 0)) << ReadFile(log);
        EXPECT_EQ(ReadTrustedFingerprint(server).toStdString(), c.Pin ? cert.Sha256 : "");
        if (c.Logged) {
            EXPECT_NE(PanelLog(tab).find("TLS: TLSv1."), std::string::npos) << PanelLog(tab);
            EXPECT_NE(PanelLog(tab).find(c.Logged), std::string::npos) << PanelLog(tab);
        }
        // The upload is tested once, in the AlwaysTrust case, with the files sent over TLS.
        if (c.Answer && std::string(c.Answer) == "AlwaysTrust") {
            Window->ActUpload()->trigger();  // the files go through TLS, on active data connections
            EXPECT_TRUE(Recorder.Errors.empty()) << Recorder.Errors[0].toStdString();
            EXPECT_EQ(Tree(FRemote.Path()), Tree(Site()));
            EXPECT_TRUE(Stamped(1));
        }
        // Disconnecting here makes the next case start with a fresh connection and a fresh
        // certificate check.
        if (tab.KWVisualFTP1()->Connected()) Window->ActConnect()->trigger();
    }

    // The pinned host shows another certificate: refused with a warning, never re-pinned.
    fs::create_directories(certs.Path() / "other");
    const TestCertificate other = MakeTestCertificate(certs.Path() / "other");
    // The stored pin is replaced with another certificate's fingerprint, so the server's real one
    // no longer matches.
    ASSERT_TRUE(WriteTrustedFingerprint(server, QString::fromStdString(other.Sha256)));
    answer = "AlwaysTrust";
    const int asked = Recorder.ModalRuns;
    const std::size_t before = logins();
    Window->ActConnect()->trigger();
    // No dialog is shown even though an answer is set, and no login goes out.
    EXPECT_EQ(Recorder.ModalRuns, asked);
    EXPECT_FALSE(tab.KWVisualFTP1()->Connected());
    EXPECT_EQ(logins(), before);
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    const std::string warning = Recorder.Errors[0].toStdString();
    // The warning must name both fingerprints, the one trusted and the one shown.
    for (const std::string& part : {std::string("did not show the certificate you trust"), other.Sha256, cert.Sha256})
        EXPECT_NE(warning.find(part), std::string::npos) << part << "\n" << warning;
    // The pin is left as it was, not replaced by the server's certificate.
    EXPECT_EQ(ReadTrustedFingerprint(server).toStdString(), other.Sha256);
}

// Encryption left off where the server offers it: connected, with a hint.
TEST_F(UploadEndToEnd, APlainLoginToAServerOfferingTlsLogsAHint) {
    TTempFolder certs;
    const TestCertificate cert = MakeTestCertificate(certs.Path());
    // With TLS optional on the server, a login with encryption off in the settings must still
    // succeed.
    TUploadTab& tab = Start({"--tls", cert.Cert.string(), cert.Key.string(), "--tls-optional"});
    Window->ActConnect()->trigger();
    ASSERT_TRUE(tab.KWVisualFTP1()->Connected()) << (Recorder.Errors.empty() ? "" : Recorder.Errors[0].toStdString());
    EXPECT_NE(PanelLog(tab).find("The server offers encryption (AUTH TLS)"), std::string::npos) << PanelLog(tab);
    // No certificate question is shown, because no TLS handshake happens.
    EXPECT_EQ(Recorder.ModalRuns, 0);
    // Connect acts as Disconnect here, closing the session before teardown.
    Window->ActConnect()->trigger();
}

}  // namespace
}  // namespace kl::test
