// The visual FTP panel against a real server, offscreen, driven the way a
// user drives it: keys on the list and the folder combo, drops, the menu's
// actions; the dialogs answer through the panel's hooks.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <sstream>

#include "common/KestError.h"
#include "ftp/gui/FtpGuiParts.h"
#include "ftp/gui/FtpListView.h"
#include "ftp/gui/FtpPanelWindow.h"
#include "ftp/gui/VisualFTP.h"
#include "testing/FtpServerFixture.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kl::test {
namespace {

// Runs the event loop until `done` or 5 seconds.
bool WaitFor(const std::function<bool()>& done) {
    // The loop runs the event loop in 10 ms steps, and done is checked once more afterwards, so
    // the result reflects the final state even when the 5 s limit is reached.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QTest::qWait(10);
    return done();
}

// Drops local paths on `target` as the desktop does (text/uri-list).
void Drop(QWidget* target, const std::vector<std::string>& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    mime.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // The enter event goes first, as in a real drag, so a target that checks the data in
    // dragEnterEvent has seen it before the drop arrives at the same centre point.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Empty when the server never got a command before it had answered the
// previous one (ABOR excepted: it is meant to cut in); else the offence.
std::string SecondCommandsCuttingIn(const std::string& serverLog) {
    // Lines containing "] <- " are commands and lines containing "] -> " are replies. A reply
    // whose first digit is 2 or higher ends the pending command, while a 1xx reply leaves it
    // running. For example, "<- RETR a", "-> 150", "<- LIST" yields "LIST while RETR a ran".
    std::istringstream in(serverLog);
    std::string line, pending;
    while (std::getline(in, line)) {
        const auto cmd = line.find("] <- ");
        const auto reply = line.find("] -> ");
        if (cmd != std::string::npos) {
            const std::string c = line.substr(cmd + 5);
            // rfind with position 0 is a prefix test. An ABOR is allowed to cut in, but it then
            // becomes the pending command itself.
            if (!pending.empty() && c.rfind("ABOR", 0) != 0) return c + " while " + pending + " ran";
            pending = c;
        } else if (reply != std::string::npos && line.size() > reply + 5 && line[reply + 5] >= '2') {
            pending.clear();
        }
    }
    return {};
}

class VisualFtp : public FtpServerTest {
protected:
    // The server options are set in the constructor, before SetUp runs, so the server logs every
    // command it receives into this fixture's own temporary folder.
    VisualFtp() { FServerOptions = {"--log", (FServerLog.Path() / "commands.log").string()}; }

    void SetUp() override {
        FtpServerTest::SetUp();
        FClient.Username = "user";
        FClient.Password = "secret";
        FWindow = std::make_unique<TFtpPanelWindow>(FClient);
        TKWVisualFTP& p = Panel();
        // Every dialog is replaced by a recorder. Each question and its default-No flag are kept
        // and answered with FAnswer, errors are collected, text input returns FInput, and the
        // folder choice returns FFolder. The save dialog records "preset|filters" and returns an
        // empty name, which acts as Cancel.
        TFtpDialogs& d = p.FtpOptionsBehaviour.Dialogs;
        d.AskYesNo = [this](QWidget*, const QString& q, bool defaultNo) {
            FQuestions.push_back(q);
            FDefaultNo.push_back(defaultNo);
            return FAnswer;
        };
        d.ShowError = [this](QWidget*, const QString& text) { FErrors.push_back(text); };
        d.InputText = [this](QWidget*, const QString&, const QString&) { return FInput; };
        d.ChooseFolder = [this](QWidget*, const QString&) { return FFolder; };
        d.SaveFile = [this](QWidget*, const QString& preset, const QString& filters) {
            FPresets.push_back(preset + "|" + filters);
            return QString();
        };
        p.OnLogLine = [this](TLogLevel, const QString& line) { FLines.push_back(line.toStdString()); };
        // PauseMs is set to 0 so deletes in these tests do not wait between steps.
        p.Deleter().PauseMs = 0;
        // Loaded runs after the hooks are in place; VisualFtpLoading shows that it refuses a panel
        // without a client and builds the menu.
        p.Loaded();
        FWindow->show();
    }
    void TearDown() override {
        // The window, and the panel inside it, goes first, so the panel is gone before the server
        // stops.
        FWindow.reset();
        FtpServerTest::TearDown();
    }

    TKWVisualFTP& Panel() { return FWindow->Panel(); }
    TFtpListModel& Model() { return Panel().List()->Model(); }
    // Keys and selections go to the view currently shown by the list.
    QAbstractItemView* ListWidget() { return Panel().List()->CurrentView(); }
    void Connect() { ASSERT_TRUE(Panel().Connect()) << Lines(); }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int r = 0; r < Model().Count(); ++r) out.push_back(Model().Row(r).RawName);
        return out;
    }
    int RowOf(const std::string& name) {
        for (int r = 0; r < Model().Count(); ++r)
            if (Model().Row(r).RawName == name) return r;
        return -1;
    }
    void Select(std::initializer_list<const char*> names) {
        // The selection is cleared first, so the given names replace it. An ASSERT failure here
        // only ends this helper, not the calling test.
        QItemSelectionModel* s = ListWidget()->selectionModel();
        s->clearSelection();
        for (const char* n : names) {
            ASSERT_GE(RowOf(n), 0) << n;
            s->select(Model().index(RowOf(n), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void Key(int key) { QTest::keyClick(ListWidget(), Qt::Key(key)); }
    std::string Lines() const {
        std::string out;
        for (const auto& l : FLines) out += l + "\n";
        return out;
    }
    // Index of the first log line starting with `text` at or after `from`; -1 when none.
    int LineAt(const std::string& text, int from = 0) const {
        // A prefix match: e.g. "Transfer completed (" finds "Transfer completed (3 bytes ...)".
        for (int i = from; i < int(FLines.size()); ++i)
            if (FLines[std::size_t(i)].rfind(text, 0) == 0) return i;
        return -1;
    }
    std::string ServerLog() const { return ReadFile(FServerLog.Path() / "commands.log"); }

    TTempFolder FServerLog;
    std::unique_ptr<TFtpPanelWindow> FWindow;
    std::vector<std::string> FLines;
    std::vector<QString> FQuestions, FErrors, FPresets;
    std::vector<bool> FDefaultNo;
    bool FAnswer = true;
    std::optional<QString> FInput;
    QString FFolder;
};

TEST_F(VisualFtp, ConnectsAndBrowsesByKeys) {
    WriteFile(Root() / "a.txt", "aaa");
    WriteFile(Root() / "sub/f.txt", "f");
    // A subfolder's listing starts with "..", the root's does not, and folders come before files.
    const struct {
        const char* RemoteDir;
        const char* Listed;
        std::vector<std::string> Names;
    } kCases[] = {{"sub", "/sub", {"..", "f.txt"}}, {"", "/", {"sub", "a.txt"}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Listed);
        // The log is cleared for each case, so the ordering check below only sees this connect.
        FLines.clear();
        Panel().FtpRemoteDir = c.RemoteDir;
        Connect();
        EXPECT_EQ(Panel().ListedDir().toStdString(), c.Listed);
        EXPECT_EQ(Names(), c.Names);
        // Back is enabled only when the listing is away from the root.
        EXPECT_EQ(Panel().Action(paBack)->isEnabled(), std::string(c.Listed) != "/");
        int at = 0;
        const std::vector<std::string> steps{"220 KestLoomz test server ready.",
                                             "230 Login successful.",
                                             "User user connected to 127.0.0.1",
                                             "Transfer type set to Binary",
                                             "Transferring data for " + std::string(c.Listed),
                                             "Transfer completed ("};
        // Each step must appear at or after the previous one. A missing step gives -1, which fails
        // the check and leaves the position where it was.
        for (const std::string& step : steps) {
            const int next = LineAt(step, at);
            EXPECT_GE(next, at) << step << "\n" << Lines();
            at = std::max(at, next);
        }
    }
    // After the loop, the root case was listed last: 3 bytes are a.txt's "aaa", and the one
    // directory is sub.
    EXPECT_EQ(FLines[std::size_t(LineAt("Transfer completed"))],
              "Transfer completed (3 bytes in 1 files and 1 directories)");

    // Enter opens the folder, Up in the combo goes back, F5 lists again; a
    // selection asks the server nothing.
    Select({"sub"});
    // Return on a selected folder opens it instead of fetching it.
    Key(Qt::Key_Return);
    EXPECT_EQ(Panel().ListedDir(), "/sub");
    EXPECT_EQ(Names().front(), "..");
    // Up in the combo's editor goes back to the root, and the history keeps both folders visited.
    QTest::keyClick(Panel().DirCombo()->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(Panel().ListedDir(), "/");
    EXPECT_EQ(Panel().FtpHistory(), (QStringList{"/", "/sub"}));
    const std::string before = ServerLog();
    // Ctrl+A and a new selection must leave the server log unchanged: selecting sends no command.
    QTest::keyClick(ListWidget(), Qt::Key_A, Qt::ControlModifier);
    Select({"a.txt"});
    EXPECT_EQ(ServerLog(), before);
    // F5 must add exactly one more listing transfer, counted by the log lines that start with
    // "Transferring".
    const int listings =
        int(std::count_if(FLines.begin(), FLines.end(), [](auto& l) { return l.rfind("Transferring", 0) == 0; }));
    Key(Qt::Key_F5);
    EXPECT_EQ(std::count_if(FLines.begin(), FLines.end(), [](auto& l) { return l.rfind("Transferring", 0) == 0; }),
              listings + 1);
    EXPECT_EQ(SecondCommandsCuttingIn(ServerLog()), "");
}

// Preconditions and the password come through the dialogs, never as an
// exception out of a slot.
TEST_F(VisualFtp, AsksForAMissingPasswordInTheMaskedBox) {
    std::vector<QString> asked;
    std::optional<QString> answer;
    // The hook records "title|prompt" and returns the answer; nullopt stands for Cancel, so the
    // first Connect fails.
    Panel().FtpOptionsBehaviour.Dialogs.InputPassword = [&](QWidget*, const QString& title, const QString& prompt) {
        asked.push_back(title + "|" + prompt);
        return answer;
    };
    FClient.Password.clear();
    EXPECT_FALSE(Panel().Connect());  // cancelled
    answer = QString("secret");
    EXPECT_TRUE(Panel().Connect());
    // The cancelled attempt kept nothing, so the second connect asks again with the same text.
    EXPECT_EQ(asked,
              (std::vector<QString>{"Login to 127.0.0.1|Password for user", "Login to 127.0.0.1|Password for user"}));
    FClient.Host.clear();
    EXPECT_FALSE(Panel().Connect());
    // A missing host is reported through the ShowError hook, with no exception escaping the slot.
    EXPECT_EQ(FErrors.back(), "IdFTP.Host must be specified");
}

// A walk cut short leaves the server, and the list, in the folder the list
// showed: a later relative command lands there.
TEST_F(VisualFtp, CancelledCollectionReturnsToTheListedFolder) {
    // Six subfolders make the walk list more than once, so the cancel inside its first listing
    // cuts it short.
    for (int i = 0; i < 6; ++i) WriteFile(Root() / ("pub/tree/d" + std::to_string(i) + "/f.txt"), "f");
    Connect();
    Panel().ChangeDir("pub");
    bool cancelled = false;
    // std::exchange lets the cancel fire only once, and only while the panel is busy with the
    // walk.
    Panel().OnFileProgress = [&](const void*, int64_t, int64_t) {
        if (Panel().Busy() && !std::exchange(cancelled, true)) Panel().Cancel();  // inside the walk's first listing
    };
    Select({"tree"});
    // Delete collects the selection's tree before it asks anything, so cutting the walk short
    // means no question is asked at all.
    Key(Qt::Key_Delete);
    Panel().OnFileProgress = nullptr;
    EXPECT_TRUE(FQuestions.empty());  // nothing to confirm: the walk never ended
    EXPECT_GE(LineAt("Could not collect the selection: "), 0) << Lines();
    // Both the list and the server's working folder are back in /pub, which is why the relative
    // CreateFolder("new") lands in pub/new.
    EXPECT_EQ(Panel().ListedDir(), "/pub");
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "tree"}));
    EXPECT_TRUE(Panel().CreateFolder("new"));
    EXPECT_TRUE(fs::is_directory(Root() / "pub/new"));
    EXPECT_TRUE(fs::exists(Root() / "pub/tree/d5/f.txt"));
}

TEST_F(VisualFtp, DownloadsTheSelectionIntoTheChosenFolder) {
    // 1025 + 2048 = 3073 bytes are selected, and the question reports them as 4 KB, so the size is
    // rounded up. c.txt is not selected.
    WriteFile(Root() / "pub/a.txt", TestBytes(1025));
    WriteFile(Root() / "pub/sub/b.txt", TestBytes(2048));
    WriteFile(Root() / "pub/c.txt", "c");
    fs::create_directory(Local("dl"));
    int completed = 0;
    Panel().OnDownloadComplete = [&] { ++completed; };
    Panel().FtpRemoteDir = "pub";
    Connect();
    Select({"sub", "a.txt"});
    FFolder = QString::fromStdString(Local("dl"));
    Panel().Action(paDownload)->trigger();
    // A single question is asked for the whole batch, whatever the number of files.
    ASSERT_EQ(FQuestions.size(), 1u) << Lines();
    EXPECT_EQ(FQuestions[0], "Download 4 KB in 2 files and 1 directories?");
    EXPECT_EQ(ReadFile(Local("dl/a.txt")), TestBytes(1025));
    EXPECT_EQ(ReadFile(Local("dl/sub/b.txt")), TestBytes(2048));
    EXPECT_FALSE(fs::exists(Local("dl/c.txt")));
    // The completion hook fires once per batch, not once per file.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Panel().ListedDir(), "/pub");
}

// Opening a file whose local copy exists asks first (No by default); a
// download that fails keeps the old copy.
TEST_F(VisualFtp, OpenKeepsTheLocalCopyUnlessReplacedWhole) {
    WriteFile(Root() / "page.html", "new");
    WriteFile(Local("page.html"), "old");
    Connect();
    Select({"page.html"});
    // With no OnGetLocalFile hook, Return on a file opens the save dialog, preset with the name
    // and with a filter taken from the extension. The recorder cancels it, so nothing is fetched.
    Key(Qt::Key_Return);  // the default dialog: preset with the name, cancelled
    ASSERT_EQ(FPresets.size(), 1u);
    EXPECT_TRUE(FPresets[0].startsWith("page.html|")) << FPresets[0].toStdString();
    EXPECT_TRUE(FPresets[0].endsWith("(*.html);;All Files (*)")) << FPresets[0].toStdString();

    // The hook always names the existing local copy, so every Return below asks whether to
    // overwrite it.
    Panel().OnGetLocalFile = [&](const void*, const QString&, QString& local) {
        local = QString::fromStdString(Local("page.html"));
    };
    // In order: No keeps the old copy; Yes with the remote file removed fails the download and
    // still keeps "old"; Yes with the file present replaces it.
    const struct {
        const char* Step;
        bool Answer;
        const char* Remote;  // nullptr: gone from the server
        const char* Local;
    } kSteps[] = {
        {"No", false, "new", "old"}, {"Yes, but the file is gone", true, nullptr, "old"}, {"Yes", true, "new", "new"}};
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.Step);
        FQuestions.clear();
        if (s.Remote)
            WriteFile(Root() / "page.html", s.Remote);
        else
            fs::remove(Root() / "page.html");
        FAnswer = s.Answer;
        Key(Qt::Key_Return);
        ASSERT_EQ(FQuestions.size(), 1u);
        EXPECT_EQ(FQuestions[0].toStdString(), "Local file \"" + Local("page.html") + "\" already exists, overwrite?");
        EXPECT_TRUE(FDefaultNo.back());
        EXPECT_EQ(ReadFile(Local("page.html")), s.Local);
        // The local folder holds one entry, so neither a failed nor a successful download leaves a
        // partial or temporary file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(Local()), fs::directory_iterator()), 1);  // no leftovers
    }
    // 3 bytes is the size of "new".
    EXPECT_GE(LineAt("File download complete for \"page.html\" (3 bytes)"), 0) << Lines();
}

TEST_F(VisualFtp, DroppedFolderGoesUpAfterOneQuestion) {
    WriteFile(Local("site/a.html"), "<p>a</p>");
    WriteFile(Local("site/img/b.png"), TestBytes(3000));
    // .git and the link to / are left out: the question counts 2 files (a.html, b.png) in 2
    // directories (site, img).
    WriteFile(Local("site/.git/config"), "stays home");
    fs::create_directory_symlink("/", Local("site/root"));
    bool uploaded = false;
    Panel().OnUploadComplete = [&] { uploaded = true; };
    Connect();
    // The first drop is answered No, and nothing reaches the server.
    FAnswer = false;
    Drop(ListWidget()->viewport(), {Local("site")});
    ASSERT_EQ(FQuestions.size(), 1u);
    EXPECT_EQ(FQuestions[0], "Upload 2 files in 2 directories to /? Existing files are replaced.");
    EXPECT_TRUE(FDefaultNo[0]);
    EXPECT_FALSE(fs::exists(Root() / "site"));
    FAnswer = true;
    Drop(ListWidget()->viewport(), {Local("site")});
    EXPECT_EQ(ReadFile(Root() / "site/a.html"), "<p>a</p>");
    EXPECT_EQ(ReadFile(Root() / "site/img/b.png"), TestBytes(3000));
    EXPECT_FALSE(fs::exists(Root() / "site/.git"));
    EXPECT_FALSE(fs::exists(Root() / "site/root"));
    // After the upload, the root is listed again and shows the new folder.
    EXPECT_EQ(Names(), (std::vector<std::string>{"site"}));
    EXPECT_TRUE(uploaded);
}

// A folder holding links to a sibling folder and to a file there goes, and
// so does a link to a folder selected beside it: the links as entries, the
// sibling's files stay.
TEST_F(VisualFtp, DeleteNeverFollowsLinks) {
    WriteFile(Root() / "keep/k.txt", "k");
    WriteFile(Root() / "gone/g.txt", "g");
    // Inside gone are a folder link and a file link pointing into keep; alias at the root is a
    // folder link to keep.
    fs::create_directory_symlink("../keep", Root() / "gone/tokeep");
    fs::create_symlink("../keep/k.txt", Root() / "gone/k-link");
    fs::create_directory_symlink("keep", Root() / "alias");
    Connect();
    Select({"gone", "alias"});
    Key(Qt::Key_Delete);
    ASSERT_EQ(FQuestions.size(), 1u) << Lines();
    // The 4 files are g.txt, tokeep, k-link and alias: links are counted as files and are not
    // followed. The one directory is gone.
    EXPECT_EQ(FQuestions[0], "Delete 4 files and 1 directories?");
    EXPECT_TRUE(FDefaultNo[0]);
    EXPECT_EQ(ReadFile(Root() / "keep/k.txt"), "k");
    // symlink_status tests the entry itself, so a removed link is not mistaken for its
    // still-existing target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Root() / "gone")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Root() / "alias")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(Panel().ListedDir(), "/");
}

TEST_F(VisualFtp, RenameAndNewFolderSayWhatTheServerSaid) {
    WriteFile(Root() / "a.txt", "a");
    WriteFile(Root() / "z.txt", "z");
    Connect();
    // F2 opens the inline editor inside the viewport, the typed text replaces the whole name, and
    // Return commits it. The rename then runs after the editor closes, hence the wait for the old
    // row to vanish or an error to arrive.
    const auto rename = [&](const char* from, const char* to) {
        Select({from});
        Key(Qt::Key_F2);
        auto* editor = ListWidget()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(to));
        QTest::keyClick(editor, Qt::Key_Return);
        WaitFor([&] { return RowOf(from) < 0 || !FErrors.empty(); });  // the rename runs once the editor has closed
    };
    rename("a.txt", "b c.txt");
    EXPECT_EQ(ReadFile(Root() / "b c.txt"), "a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"b c.txt", "z.txt"}));

    // With two rows selected, F2 opens no editor.
    Select({"b c.txt", "z.txt"});  // F2 follows Rename: nothing to edit with two selected
    Key(Qt::Key_F2);
    EXPECT_EQ(ListWidget()->viewport()->findChild<QLineEdit*>(), nullptr);

    // anonymous may read only: the refusals are the server's
    FClient.Username = "anonymous";
    FClient.Password = "guest";
    // Reconnecting as anonymous, which the server allows only to read, so the refusals below come
    // from the server.
    Connect();
    FErrors.clear();
    rename("z.txt", "y.txt");
    ASSERT_EQ(FErrors.size(), 1u) << Lines();
    // The error quotes the server's own reply.
    EXPECT_EQ(FErrors[0].toStdString(), "Could not rename \"z.txt\" (550 Not enough privileges.)");
    EXPECT_GE(RowOf("z.txt"), 0);
    EXPECT_TRUE(fs::exists(Root() / "z.txt"));

    // FInput answers the new-folder prompt; the server's refusal only appears in the log.
    FInput = QString("newdir");
    Panel().Action(paNewFolder)->trigger();
    EXPECT_FALSE(fs::exists(Root() / "newdir"));
    EXPECT_GE(LineAt("550 Not enough privileges."), 0) << Lines();
    // A name containing CR LF is refused before any MKD is sent, as the server log shows.
    EXPECT_FALSE(Panel().CreateFolder("two\r\nlines"));
    EXPECT_EQ(ServerLog().find("MKD two"), std::string::npos);
}

TEST_F(VisualFtp, ReentryDuringALargeTransferWaitsAndCancelEndsTheBatch) {
    // Two files of 8 << 20 = 8388608 bytes each keep the upload running long enough for progress
    // to be reported mid-file.
    WriteFile(Local("big/1.bin"), TestBytes(8 << 20, 1));
    WriteFile(Local("big/2.bin"), TestBytes(8 << 20, 2));
    WriteFile(Local("other.txt"), "o");
    Connect();
    bool fired = false;
    // On the first progress with data, the test tries to re-enter the panel: F5, Return in the
    // folder combo, another drop, and closing the window. None of these may send a command while
    // the upload runs.
    Panel().OnFileProgress = [&](const void*, int64_t position, int64_t) {
        if (fired || position == 0) return;
        fired = true;
        EXPECT_TRUE(Panel().CancelButton()->isVisible());
        EXPECT_FALSE(Panel().List()->isEnabled());
        Key(Qt::Key_F5);
        QTest::keyClick(Panel().DirCombo()->lineEdit(), Qt::Key_Return);
        Drop(ListWidget()->viewport(), {Local("other.txt")});
        // Close asks first (FAnswer is true, so it cancels); the window only goes once the upload
        // has unwound, so it is still visible here.
        FWindow->close();  // asks, then cancels; the window goes once the upload has unwound
        EXPECT_TRUE(FWindow->isVisible());
    };
    Drop(ListWidget()->viewport(), {Local("big")});
    EXPECT_TRUE(fired);
    EXPECT_FALSE(Panel().Busy());
    // The cancel ends the whole batch: 2.bin is never sent, and other.txt, dropped during the
    // transfer, is not queued afterwards.
    EXPECT_GE(LineAt("Cancelled: 1 items not done"), 0) << Lines();
    EXPECT_FALSE(fs::exists(Root() / "big/2.bin"));
    EXPECT_FALSE(fs::exists(Root() / "other.txt"));
    EXPECT_EQ(SecondCommandsCuttingIn(ServerLog()), "") << ServerLog();
    EXPECT_EQ(FQuestions.back(), "An operation is running. Cancel it?");
    // The deferred close happens once the event loop runs again.
    EXPECT_TRUE(WaitFor([&] { return !FWindow->isVisible(); }));
}

TEST(VisualFtpLoading, RefusesWhatCannotWorkAndBuildsTheMenu) {
    TFtpClient client;
    {
        TKWVisualFTP panel;
        // Without a client, Loaded throws EKestError with this exact message. The inner try
        // rethrows after checking the text, so EXPECT_THROW still sees the exception.
        EXPECT_THROW(
            {
                try {
                    panel.Loaded();
                } catch (const EKestError& e) {
                    EXPECT_STREQ(e.what(), "KWVisualFTP.IdFTP must be assigned");
                    throw;
                }
            },
            EKestError);
        panel.SetFtp(&client);
        // With a client assigned but a list of three action images, Loaded still refuses.
        panel.FtpOptionsView.ActionImages = QList<QIcon>(3);
        EXPECT_THROW(panel.Loaded(), EKestError);
    }
    TKWVisualFTP panel;
    panel.SetFtp(&client);
    // Every privilege except switching the transfer type: the "Transfer type" entry stays in the
    // menu, but its item is hidden.
    panel.FtpClientPrivileges.Bits = TFtpPrivileges::All().Bits & ~unsigned(cpSwitchTransferType);
    panel.Loaded();
    QStringList captions;
    for (QAction* a : panel.PopupMenu()->actions()) captions.push_back(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, (QStringList{"Get File", "-", "Download", "Delete", "Rename", "New folder", "View", "-",
                                     "Order", "-", "Transfer type", "Refresh", "-", "Back"}));
    EXPECT_FALSE(panel.TransferTypeItem()->isVisible());
    // Before connecting, every plain action is disabled; separators and submenu entries are
    // skipped.
    for (QAction* a : panel.PopupMenu()->actions()) {  // not connected: every action off
        if (!a->isSeparator() && !a->menu()) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
}

// A listing's names that would not name their entry in a command never
// reach the list.
TEST(VisualFtpHostile, ListingNamesThatCannotBeCarriedAreLeftOut) {
    // The scripted server runs in its "traversal" mode. Three listed names are left out, and each
    // one logs a line starting with "Skipping the entry".
    ScriptServer server(fs::path(KL_FTP_TEST_DIR) / "hostile_server.py", {"traversal"});
    TFtpClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.Username = "user";
    client.Password = "x";
    TFtpPanelWindow window(client);
    std::vector<std::string> lines;
    window.Panel().OnLogLine = [&](TLogLevel, const QString& l) { lines.push_back(l.toStdString()); };
    window.Panel().Loaded();
    ASSERT_TRUE(window.Panel().Connect());
    window.Panel().ChangeDir("sub");
    TFtpListModel& model = window.Panel().List()->Model();
    std::vector<std::string> names;
    for (int r = 0; r < model.Count(); ++r) names.push_back(model.Row(r).RawName);
    EXPECT_EQ(names, (std::vector<std::string>{"..", "inner.txt"}));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("Skipping the entry", 0) == 0; }),
              3);
}

}  // namespace
}  // namespace kl::test
