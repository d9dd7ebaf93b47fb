// The real editor in a real X session: Xvfb with a window manager, keys and
// clicks from xdotool, then the database. Skipped, with a message, where
// Xvfb, openbox or xdotool is not installed.
#include <signal.h>

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <thread>

#include "EditorTestSupport.h"
#include "testing/Programs.h"

namespace kl::test {
namespace {

class XSession : public TEditorFixture {
protected:
    void TearDown() override {
        // Stopped in reverse order; each only if it was started here.
        for (QProcess* p : {&FEditor, &FWindowManager, &FServer}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    // Starts Xvfb on a free display and a window manager on it.
    bool StartSession() {
        for (int n = 90; n < 140 && FDisplay.isEmpty(); ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            FServer.start(FXvfb, {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            if (!FServer.waitForStarted(10000)) return false;
            if (WaitFor([n] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); }))
                FDisplay = QStringLiteral(":%1").arg(n);
            else
                FServer.kill(), FServer.waitForFinished(10000);
        }
        if (FDisplay.isEmpty()) return false;
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert("DISPLAY", FDisplay);
        FEnv.insert("QT_QPA_PLATFORM", "xcb");
        FWindowManager.setProcessEnvironment(FEnv);
        FWindowManager.start(FOpenbox, {});
        return FWindowManager.waitForStarted(10000);
    }

    // Runs xdotool with `args`; its output.
    QString XDo(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(FEnv);
        p.start(FXdotool, args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Generous runaway guard only: a loaded machine may be slow.
    template <class Ready>
    static bool WaitFor(Ready ready) {
        for (int i = 0; i < 1200; ++i) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    QString FXvfb = QStandardPaths::findExecutable("Xvfb");
    QString FOpenbox = QStandardPaths::findExecutable("openbox");
    QString FXdotool = QStandardPaths::findExecutable("xdotool");
    QString FDisplay;
    QProcessEnvironment FEnv;
    QProcess FServer, FWindowManager, FEditor;
};

TEST_F(XSession, TypedPageCodeReachesTheDatabaseWhenTheEditorIsEndedBySignal) {
    if (FXvfb.isEmpty() || FOpenbox.isEmpty() || FXdotool.isEmpty()) {
        std::fprintf(stderr,
                     "X session smoke test skipped: Xvfb, openbox or xdotool is not installed "
                     "(scripts/install-deps installs them).\n");
        GTEST_SKIP() << "Xvfb, openbox or xdotool is not installed";
    }
    MakeDatabase();
    ASSERT_TRUE(StartSession());

    FEditor.setProcessEnvironment(FEnv);
    FEditor.setWorkingDirectory(QString::fromStdString(Bin().string()));
    FEditor.start(QString::fromStdString(ProgramPath("KestLoomz").string()), {});
    ASSERT_TRUE(FEditor.waitForStarted(10000));

    // The tips window comes first; the main window is behind it.
    // A search can come back empty while a window is being mapped: ask again.
    QString tips;
    ASSERT_TRUE(WaitFor([&] {
        tips = XDo({"search", "--onlyvisible", "--name", "^Tips and Tricks$"});
        return !tips.isEmpty();
    }));
    // It comes to the front by itself.
    EXPECT_TRUE(WaitFor([&] { return XDo({"getactivewindow"}) == tips.section('\n', 0, 0); }));
    XDo({"windowactivate", "--sync", tips.section('\n', 0, 0)});
    XDo({"key", "--clearmodifiers", "Escape"});
    QString main;
    ASSERT_TRUE(WaitFor([&] {
        main = XDo({"search", "--onlyvisible", "--name", "^KestLoomz "}).section('\n', 0, 0);
        return !main.isEmpty();
    }));
    XDo({"windowactivate", "--sync", main});

    // Web Pages (Ctrl+Tab from the projects tab); the first page by name is
    // about.html. Click into its code, go to the end and type.
    XDo({"key", "--clearmodifiers", "ctrl+Tab"});
    const QStringList geometry = XDo({"getwindowgeometry", "--shell", main}).split('\n');
    int width = 0, height = 0;
    for (const QString& line : geometry) {
        if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
    }
    ASSERT_GT(height, 400);
    XDo({"mousemove", "--window", main, QString::number(width / 2), QString::number(height * 3 / 4)});
    XDo({"click", "1"});
    XDo({"key", "--clearmodifiers", "ctrl+End"});
    XDo({"type", "--delay", "30", " <!--new-->"});

    // Ended by a signal, as a logout does: what was typed is written first.
    ::kill(static_cast<pid_t>(FEditor.processId()), SIGTERM);
    ASSERT_TRUE(FEditor.waitForFinished(120000)) << "the editor did not end after SIGTERM";
    EXPECT_EQ(FEditor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Text("select page_body from CMS_PAGE where page_id = 13"), "<p>About %FOOTER%</p> <!--new-->");
}

}  // namespace
}  // namespace kl::test
