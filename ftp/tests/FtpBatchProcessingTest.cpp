/*
 * Runs the batch FTP classes against a test server: a collector walks selected remote folders and
 * files into lists, which a downloader and a deleter then work through, while an uploader walks
 * local paths itself. The Batch fixture connects all three transporters to the fixture's
 * connection and to two shared progress indicators, and points the collector at the client and the
 * logger. Each test can then build a tree, connect and run one operation. Results are checked
 * through the log text, the collector's lists, the transporters' Stats and the files under the
 * server's root on disk. BatchWithoutMlsd starts the server without MLSD, so folder listings come
 * in Unix "ls -l" form.
 */
#include <algorithm>
#include <set>

#include "common/Cp1252.h"
#include "ftp/FtpTransferProgress.h"
#include "ftp/batch/FtpFileCollector.h"
#include "ftp/batch/FtpFileDeleter.h"
#include "ftp/batch/FtpFileDownloader.h"
#include "ftp/batch/FtpFileUploader.h"
#include "testing/FtpServerFixture.h"

namespace kl::test {
namespace {

// UTF-16 path lists are turned into UTF-8 so expectations can be written as plain string literals
// and gtest prints them readably.
std::vector<std::string> Utf8(const std::vector<std::u16string>& v) {
    std::vector<std::string> out;
    for (const auto& s : v) out.push_back(Utf16ToUtf8(s));
    return out;
}

class Batch : public FtpServerTest {
protected:
    // The base SetUp runs before the wiring below, which uses the fixture's connection, client and
    // logger.
    void SetUp() override {
        FtpServerTest::SetUp();
        // The three transporters share one connection and the same two progress indicators, so a
        // test reads progress from FFilesProgress whichever operation ran.
        for (TFtpFileTransporter* t :
             std::initializer_list<TFtpFileTransporter*>{&FDownloader, &FUploader, &FDeleter}) {
            t->SetConnection(FConn);
            t->SetFileProgress(FFileProgress);
            t->SetFilesProgress(FFilesProgress);
        }
        FCollector.SetFtp(&FClient);
        FCollector.SetLogger(&FLogger);
        // At info level, debug lines stay out of LogText; the delete test raises the level to see
        // each Delete line.
        FLogger.LogLevel = logInfo;
    }

    // /pub/x/{a.txt, sub1/{b.txt, deep/c.txt}, sub2/d.txt} and /top.txt
    void MakeTree() {
        // The sizes sit on either side of KB boundaries for the total check: 1025 bytes counts as
        // 2 KB, 2048 as 2, 1 byte as 1 and an empty file as 0.
        WriteFile(Root() / "top.txt", TestBytes(1));
        WriteFile(Root() / "pub/x/a.txt", TestBytes(1025));
        WriteFile(Root() / "pub/x/sub1/b.txt", TestBytes(2048));
        WriteFile(Root() / "pub/x/sub1/deep/c.txt", TestBytes(1));
        WriteFile(Root() / "pub/x/sub2/d.txt", TestBytes(0));
    }

    std::shared_ptr<TProgressIndicator> FFileProgress = std::make_shared<TProgressIndicator>();
    std::shared_ptr<TProgressIndicator> FFilesProgress = std::make_shared<TProgressIndicator>();
    TFtpFileCollector FCollector;
    TFtpFileDownloader FDownloader;
    TFtpFileUploader FUploader;
    TFtpFileDeleter FDeleter;
};

TEST_F(Batch, CollectASingleFileInTheRoot) {
    MakeTree();
    ConnectClient();
    // The total starts at 7 and stays 7, because a file selected directly adds nothing; only files
    // found inside a walked folder add to it.
    FCollector.SetTotalKB(7);
    FCollector.Collect(u"", u"top.txt");
    EXPECT_EQ(Utf8(FCollector.Files()), std::vector<std::string>{"/top.txt"});
    EXPECT_TRUE(FCollector.Directories().empty());
    EXPECT_EQ(FCollector.GetTotalKB(), 7);  // selected files add nothing
}

TEST_F(Batch, CollectAFolderBreadthFirstAndReturnToTheWorkingFolder) {
    MakeTree();
    ConnectClient();
    ASSERT_TRUE(FConn->ChangeDir(u"pub"));
    // The first argument names the selected folders and the second the selected files, both
    // relative to the working folder; the lists come back as absolute paths.
    FCollector.Collect(u"x", u"");
    EXPECT_EQ(Utf8(FCollector.Directories()),
              (std::vector<std::string>{"/pub/x", "/pub/x/sub1", "/pub/x/sub1/deep", "/pub/x/sub2"}));
    // files in walk order: each level before the next one (within a level
    // the server's listing order holds)
    const auto files = Utf8(FCollector.Files());
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], "/pub/x/a.txt");
    EXPECT_EQ(std::set<std::string>(files.begin() + 1, files.begin() + 3),
              (std::set<std::string>{"/pub/x/sub1/b.txt", "/pub/x/sub2/d.txt"}));
    EXPECT_EQ(files[3], "/pub/x/sub1/deep/c.txt");
    // The four files add up as a.txt 2 (1025 bytes rounded up), b.txt 2, d.txt 0 and c.txt 1.
    EXPECT_EQ(FCollector.GetTotalKB(), 2 + 2 + 0 + 1);
    // The walk changes folders as it goes, but it must end back in the folder it started from.
    EXPECT_EQ(FConn->CurrentDir(), u"/pub");
}

// A folder that cannot be entered is reported and left out; the walk goes on.
TEST_F(Batch, CollectGoesOnPastAFolderItCannotEnter) {
    MakeTree();
    ConnectClient();
    // Names are separated by line breaks: "missing" fails with 550 and "pub" still yields the four
    // files below /pub/x.
    FCollector.Collect(u"missing\npub", u"");
    EXPECT_EQ(Utf8(FCollector.FailedDirectories()), std::vector<std::string>{"/missing"});
    EXPECT_EQ(FCollector.Files().size(), 4u);
    EXPECT_EQ(std::count(FCollector.Directories().begin(), FCollector.Directories().end(), u"/missing"), 0);
    EXPECT_NE(LogText().find("E Cannot enter \"/missing\": \"550 "), std::string::npos) << LogText();
    EXPECT_EQ(FConn->CurrentDir(), u"/");
}

TEST_F(Batch, LinkCyclesAreNotWalkedAgain) {
    MakeTree();
    // Each link leads back to a folder already in the walk, so following them blindly would nest
    // /back/ paths without end.
    fs::create_directory_symlink("..", Root() / "pub/x/sub1/back");        // -> /pub/x
    fs::create_directory_symlink("../../..", Root() / "pub/x/sub2/root");  // -> / (holds /pub/x again)
    ConnectClient();
    ASSERT_TRUE(FConn->ChangeDir(u"pub"));
    FCollector.Collect(u"x", u"");
    for (const auto& d : Utf8(FCollector.Directories())) {
        SCOPED_TRACE(d);
        EXPECT_EQ(d.find("/back/"), std::string::npos);
        // A path of 60 characters or more would show that the walk descended through the link
        // chain.
        EXPECT_LT(d.size(), 60u);
    }
    EXPECT_NE(LogText().find("(folder already collected)"), std::string::npos) << LogText();
    EXPECT_EQ(FConn->CurrentDir(), u"/pub");
}

class BatchWithoutMlsd : public Batch {
protected:
    // The options are set in the constructor so they are in place when SetUp starts the server.
    BatchWithoutMlsd() { FServerOptions = {"--no-mlsd"}; }
};

// "ls -l" listings show links without saying where they lead: links to
// folders are walked, links back up are not.
TEST_F(BatchWithoutMlsd, LinksInUnixListings) {
    MakeTree();
    // Three kinds of link: alias leads sideways to a folder, back leads up to /pub/x, and
    // top-link.txt leads to a file.
    fs::create_directory_symlink("sub1", Root() / "pub/x/alias");     // -> /pub/x/sub1
    fs::create_directory_symlink("..", Root() / "pub/x/sub1/back");   // -> /pub/x
    fs::create_symlink("../top.txt", Root() / "pub/x/top-link.txt");  // a file
    ConnectClient();
    ASSERT_TRUE(FConn->ChangeDir(u"pub"));
    FCollector.Collect(u"x", u"");
    const auto dirs = Utf8(FCollector.Directories());
    EXPECT_EQ(std::count(dirs.begin(), dirs.end(), "/pub/x/sub1/back"), 0);
    const auto files = Utf8(FCollector.Files());
    for (const auto& f : files) EXPECT_EQ(f.find("/back/"), std::string::npos) << f;
    // A link to a file is collected as an ordinary file, exactly once.
    EXPECT_EQ(std::count(files.begin(), files.end(), "/pub/x/top-link.txt"), 1);
    // the folder behind the alias is a folder (collected once or twice, by
    // the listing's order), never fetched as a file
    EXPECT_EQ(std::count(files.begin(), files.end(), "/pub/x/alias"), 0);
    EXPECT_EQ(std::count(files.begin(), files.end(), "/pub/x/sub1/b.txt"), 1);
    EXPECT_EQ(FConn->CurrentDir(), u"/pub");
}

TEST_F(Batch, DownloadMapsRemotePathsBelowTheTarget) {
    MakeTree();
    ConnectClient();
    static const struct {
        const char16_t* workingDir;
        const char16_t* selected;
        const char* remoteFile;  // below Root()
        const char* localFile;   // below the target folder
    } kCases[] = {
        {u"/pub", u"x", "pub/x/sub1/deep/c.txt", "x/sub1/deep/c.txt"},
        {u"/", u"pub", "pub/x/a.txt", "pub/x/a.txt"},
    };
    // Each case gets its own target folder (dl1, dl2), so one case's files cannot satisfy the next
    // case's checks.
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(Utf16ToUtf8(c.workingDir));
        const std::string target = Local("dl" + std::to_string(++n));
        fs::create_directory(target);
        ASSERT_TRUE(FConn->ChangeDir(c.workingDir));
        // A fresh collector per case keeps the first case's lists out of the second.
        TFtpFileCollector collector;
        collector.SetFtp(&FClient);
        collector.Collect(c.selected, u"");
        // Paths are mapped relative to the working folder: from /pub, /pub/x/sub1/deep/c.txt lands
        // at x/sub1/deep/c.txt, while from /, /pub/x/a.txt lands at pub/x/a.txt.
        FDownloader.SetTargetDir(Utf8ToUtf16(target));
        ClearLog();
        EXPECT_TRUE(FDownloader.Download(collector));
        EXPECT_EQ(ReadFile(fs::path(target) / c.localFile), ReadFile(Root() / c.remoteFile));
        // The files progress advances once for each collected file.
        EXPECT_EQ(FFilesProgress->GetPosition(), int64_t(collector.Files().size()));
        EXPECT_EQ(FLog.back().Text, "Ready");
    }
    // the folder is created before anything is fetched into it
    const std::string log = LogText();
    // Here the second case is checked: dl2/pub is created before the first file is fetched.
    EXPECT_LT(log.find("Create directory \"" + Local("dl2") + "/pub\""), log.find("Get /pub/x/a.txt"));
}

TEST_F(Batch, FailingGetIsCountedAndTheDownloadGoesOn) {
    WriteFile(Root() / "a.txt", "a");
    WriteFile(Root() / "c.txt", "c");
    ConnectClient();
    // missing.txt does not exist on the server, so its get is the one that fails.
    FCollector.Collect(u"", u"a.txt\nmissing.txt\nc.txt");
    FDownloader.SetTargetDir(Utf8ToUtf16(Local().string()));
    // False means at least one file failed; the other files still arrive, Ready is not logged, and
    // Stats count 2 done and 1 failed.
    EXPECT_FALSE(FDownloader.Download(FCollector));
    EXPECT_TRUE(fs::exists(Local("a.txt")));
    EXPECT_TRUE(fs::exists(Local("c.txt")));
    EXPECT_NE(LogText().find("E Failed to get /missing.txt\n"), std::string::npos) << LogText();
    EXPECT_FALSE(Logged("Ready"));
    EXPECT_EQ(FDownloader.Stats().Done, 2);
    EXPECT_EQ(FDownloader.Stats().Failed, 1);
}

TEST_F(Batch, DownloadNeverWritesThroughALocalLinkOutOfTheTarget) {
    WriteFile(Root() / "x/y.txt", "y");
    WriteFile(Root() / "z.txt", "z");
    ConnectClient();
    TTempFolder outside;
    fs::create_directory(Local("dl"));
    // dl/x leads out of the target, so the remote /x/y.txt would be written into the outside
    // folder through it.
    fs::create_directory_symlink(outside.Path(), Local("dl/x"));
    FCollector.Collect(u"x", u"z.txt");
    FDownloader.SetTargetDir(Utf8ToUtf16(Local("dl")));
    EXPECT_FALSE(FDownloader.Download(FCollector));  // not everything arrived
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_EQ(ReadFile(Local("dl/z.txt")), "z");  // the batch goes on
    EXPECT_NE(LogText().find("Refusing \"/x/y.txt\": it would be written outside the target folder"), std::string::npos)
        << LogText();
}

TEST_F(Batch, UploadAFolderCreatesItsFoldersThenPutsItsFiles) {
    WriteFile(Local("site/a.html"), "<p>a</p>");
    WriteFile(Local("site/img/b.png"), TestBytes(3000));
    WriteFile(Local("site/.hidden.txt"), "hidden files go");
    WriteFile(Local("site/.git/config"), "hidden folders stay");
    // loop leads back to site, so following it would restart the walk.
    fs::create_directory_symlink("..", Local("site/img/loop"));  // must not walk forever
    ConnectClient();
    ClearLog();
    EXPECT_TRUE(FUploader.Upload(Utf8ToUtf16(Local("site"))));
    // Remote names are relative to the working folder, and folders end in a slash.
    EXPECT_EQ(Utf8(FUploader.RemoteDirs()), (std::vector<std::string>{"site/", "site/img/"}));
    EXPECT_EQ(Utf8(FUploader.RemoteNames()),
              (std::vector<std::string>{"site/.hidden.txt", "site/a.html", "site/img/b.png"}));
    // The exact log shows that skips are reported during the walk, that all folders are created
    // before any put, and that a hidden file goes up while a hidden folder does not.
    EXPECT_EQ(LogText(), "Skipping hidden folder \"" + Local("site/.git") + "\"\nSkipping \"" + Local("site/img/loop") +
                             "\" (a link back into the tree)\nCreate 2 directories\nStart upload of 3 files\n"
                             "Put site/.hidden.txt\nPut site/a.html\nPut site/img/b.png\nReady\n");
    // The two skips are the .git folder and the loop link.
    EXPECT_EQ(FUploader.Stats().Skipped, 2);
    EXPECT_EQ(ReadFile(Root() / "site/img/b.png"), TestBytes(3000));
    EXPECT_FALSE(fs::exists(Root() / "site/.git"));
    EXPECT_EQ(FFilesProgress->GetPosition(), 3);
}

// Names that would split the lists or a command stay home, and so do links
// to folders (a link to "/" would walk the whole disk).
TEST_F(Batch, UploadLeavesOutLineBreaksAndLinksToFolders) {
    WriteFile(Local("site/ok.txt"), "ok");
    WriteFile(Local("site/two\nlines.txt"), "x");
    WriteFile(Local("outside/o.txt"), "o");
    fs::create_directory_symlink("/", Local("site/root"));
    fs::create_directory_symlink(Local("outside"), Local("site/out"));
    WriteFile(Local("lone\rname.txt"), "y");
    ConnectClient();
    // UploadPaths takes a list of paths rather than one string with line breaks; one path here is
    // a loose file whose name holds a carriage return.
    EXPECT_TRUE(FUploader.UploadPaths({Utf8ToUtf16(Local("site")), Utf8ToUtf16(Local("lone\rname.txt"))}));
    EXPECT_EQ(Utf8(FUploader.RemoteNames()), (std::vector<std::string>{"site/ok.txt"}));
    EXPECT_EQ(Utf8(FUploader.RemoteDirs()), (std::vector<std::string>{"site/"}));
    // Four skips: the two names with line breaks and the two links to folders.
    EXPECT_EQ(FUploader.Stats().Skipped, 4);
    for (const std::string& line : {"Skipping \"" + Local("site/root") + "\" (a link to a folder)",
                                    "Skipping \"" + Local("site/out") + "\" (a link to a folder)"})
        EXPECT_TRUE(Logged(line)) << line << "\n" << LogText();
    EXPECT_EQ(ReadFile(Root() / "site/ok.txt"), "ok");
    EXPECT_FALSE(fs::exists(Root() / "site/out"));
}

// For a delete, links are entries: collected as files, never entered,
// whether they lead to a file or a folder, inside the walk or selected.
TEST_F(Batch, CollectForADeleteNeverEntersLinks) {
    MakeTree();
    fs::create_directory_symlink("sub1", Root() / "pub/x/alias");
    fs::create_symlink("../top.txt", Root() / "pub/x/top-link.txt");
    fs::create_directory_symlink("x", Root() / "pub/xlink");
    ConnectClient();
    ASSERT_TRUE(FConn->ChangeDir(u"pub"));
    // With FollowLinks off, as for a delete, a link is removed as an entry instead of being
    // walked.
    FCollector.FollowLinks = false;
    // Selections may also be separated by CRLF.
    FCollector.Collect(u"x\r\nxlink", u"");
    auto files = Utf8(FCollector.Files());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"/pub/x/a.txt", "/pub/x/alias", "/pub/x/sub1/b.txt", "/pub/x/sub1/deep/c.txt",
                                        "/pub/x/sub2/d.txt", "/pub/x/top-link.txt", "/pub/xlink"}));
    EXPECT_EQ(Utf8(FCollector.Directories()),
              (std::vector<std::string>{"/pub/x", "/pub/x/sub1", "/pub/x/sub1/deep", "/pub/x/sub2"}));
    EXPECT_EQ(FConn->CurrentDir(), u"/pub");

    // Cancelling makes Collect throw EFtpError, but the working folder is still restored.
    FCollector.IsCancelled = [] { return true; };  // the owner's Cancel: the walk ends where it began
    EXPECT_THROW(FCollector.Collect(u"x", u""), EFtpError);
    EXPECT_EQ(FConn->CurrentDir(), u"/pub");
}

TEST_F(Batch, UploadASingleFileIntoTheWorkingFolder) {
    WriteFile(Local("x/readme.txt"), "read me");
    fs::create_directory(Root() / "pub");
    ConnectClient();
    ASSERT_TRUE(FConn->ChangeDir(u"pub"));
    ClearLog();
    EXPECT_TRUE(FUploader.Upload(Utf8ToUtf16(Local("x/readme.txt"))));
    // A single file goes into the working folder under its bare name, with no folders to create.
    EXPECT_EQ(LogText(), "Start upload of 1 files\nPut readme.txt\nReady\n");
    EXPECT_EQ(ReadFile(Root() / "pub/readme.txt"), "read me");
}

TEST_F(Batch, UploadGoesOnPastAFailedFileAndCountsIt) {
    WriteFile(Local("a.txt"), "a");
    WriteFile(Local("c.txt"), "c");
    fs::create_directory(Root() / "existing");
    ConnectClient();
    // Paths are separated by "\n" or "\r\n"; missing.txt does not exist locally, so its put fails.
    EXPECT_FALSE(FUploader.Upload(Utf8ToUtf16(Local("a.txt") + "\n" + Local("missing.txt") + "\r\n" + Local("c.txt"))));
    EXPECT_TRUE(fs::exists(Root() / "a.txt"));
    EXPECT_TRUE(fs::exists(Root() / "c.txt"));
    EXPECT_NE(LogText().find("E Failed to put missing.txt\n"), std::string::npos) << LogText();
    EXPECT_FALSE(Logged("Ready"));
    EXPECT_EQ(FUploader.Stats().Done, 2);
    EXPECT_EQ(FUploader.Stats().Failed, 1);
    // Bytes counts only the files that arrived, one byte each for a.txt and c.txt.
    EXPECT_EQ(FUploader.Stats().Bytes, 2);

    // a folder that is there already is entered, not a failure
    WriteFile(Local("existing/e.txt"), "e");
    ClearLog();
    // The same uploader is reused, and a folder that already exists on the server is entered
    // instead of being counted as a failure.
    EXPECT_TRUE(FUploader.Upload(Utf8ToUtf16(Local("existing"))));
    EXPECT_EQ(ReadFile(Root() / "existing/e.txt"), "e");
    EXPECT_EQ(LogText().find("E "), std::string::npos) << LogText();
    EXPECT_EQ(FLog.back().Text, "Ready");
}

TEST_F(Batch, DeleteRemovesFilesThenFoldersDeepestFirst) {
    MakeTree();
    ConnectClient();
    // Debug level makes each Delete line appear, prefixed "D ".
    FLogger.LogLevel = logDebug;
    ASSERT_TRUE(FConn->ChangeDir(u"pub"));
    FCollector.Collect(u"x", u"");
    ClearLog();
    EXPECT_TRUE(FDeleter.Delete(FCollector));
    EXPECT_FALSE(fs::exists(Root() / "pub/x"));
    EXPECT_TRUE(fs::exists(Root() / "top.txt"));
    const std::string log = LogText();
    // Files go before any folder, and folders go deepest first, so a folder is always empty when
    // its turn comes.
    EXPECT_LT(log.find("D Delete /pub/x/sub1/deep/c.txt"), log.find("D Delete /pub/x/sub2\n"));
    EXPECT_LT(log.find("D Delete /pub/x/sub1/deep\n"), log.find("D Delete /pub/x/sub1\n"));
    EXPECT_LT(log.find("D Delete /pub/x/sub1\n"), log.find("D Delete /pub/x\n"));
}

TEST_F(Batch, DeleteSkipsFailedFilesButStopsAtAFolderThatStays) {
    MakeTree();
    ConnectClient();
    ASSERT_TRUE(FConn->ChangeDir(u"pub"));
    FCollector.Collect(u"x", u"");
    // Files() is changed in place: a path that is not on the server goes first, so the first
    // delete fails and the run must continue.
    FCollector.Files().insert(FCollector.Files().begin(), u"/pub/x/gone.txt");
    // The file added after collecting keeps sub2 from being empty, so removing that folder fails
    // and the delete stops.
    WriteFile(Root() / "pub/x/sub2/late.txt", "arrived after collecting");
    ClearLog();
    EXPECT_FALSE(FDeleter.Delete(FCollector));
    EXPECT_TRUE(Logged("\"/pub/x/gone.txt\" not deleted"));
    EXPECT_FALSE(fs::exists(Root() / "pub/x/a.txt"));  // went on after the failure
    EXPECT_TRUE(Logged("\"/pub/x/sub2\" not deleted, aborted"));
    // This relies on /pub/x/sub2 being tried before /pub/x/sub1; once the abort happens, sub1 and
    // /pub/x stay.
    EXPECT_TRUE(fs::exists(Root() / "pub/x/sub1"));  // nothing after the abort
}

}  // namespace
}  // namespace kl::test
