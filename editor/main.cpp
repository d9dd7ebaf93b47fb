// KestLoomz: the desktop editor. Holds the "KestLoomz" lock while it runs,
// creates the data module and the main window, and runs the event loop.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <cstdio>

#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/QuitSignals.h"
#include "editor/dialogs/Prompts.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KestLoomz"));

    // Other programs (an installer, say) can see that the editor runs; a
    // second editor is not kept from starting.
    QLockFile lock(QDir::temp().filePath(QStringLiteral("KestLoomz.lock")));
    lock.setStaleLockTime(0);
    (void)lock.tryLock(0);

    kl::TEditorPrompts prompts = kl::DesktopPrompts();
    kl::Tdm1 dm(prompts, kl::Tdm1::OptionsFromCommandLine(QApplication::arguments()));
    kl::TMainForm window(dm);
    prompts = kl::DesktopPrompts(&window);
    kl::InstallQuitOnSignals(&window, [&window, &dm, &prompts] {
        // Closing writes pending edits; the program ends in any case (a
        // session logging out waits for no answer): nobody is asked, a
        // running build is stopped, and what cannot be written is kept in
        // recovery files for the next start.
        prompts.AskYesNo = [](const QString&) { return true; };
        prompts.ShowError = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
        prompts.ShowInfo = [](const QString&, const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
        prompts.ReconcileError = [](const kl::TReconcileInfo&) { return kl::TReconcileAction::raAbort; };
        if (!window.close())
            for (const auto& file : dm.KeepPendingEdits())
                std::fprintf(stderr, "KestLoomz: an edit that could not be written was kept in %s\n", file.c_str());
        QApplication::quit();
    });
    window.showMaximized();
    return QApplication::exec();
}
