/*
 * Sets up the editor that the benchmarks measure. Errors are printed to std::cerr, and the data
 * module asks through the stored Prompts. The main window is shown, and events are pumped until it
 * is ready.
 */
#include "bench/OpenedEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <iostream>
#include <utility>

namespace kl::bench {

TEditorPrompts BenchPrompts() {
    TEditorPrompts prompts = DesktopPrompts();
    prompts.ShowError = [](const QString& text) { std::cerr << text.toStdString() << '\n'; };
    return prompts;
}

TOpenedEditor::TOpenedEditor(const std::string& file, TEditorPrompts prompts,
                             const std::function<bool(const TMainForm&)>& ready)
    : Prompts(std::move(prompts)), Dm(Prompts, {file, false, "/tmp/"}), Window(Dm) {
    Window.SetShowTipsOnShow(false);
    Window.resize(1200, 800);
    Window.show();
    QElapsedTimer guard;
    guard.start();
    // Returns after 60 s even if the tabs or the `ready` condition never come, so callers must
    // check the outcome themselves.
    while ((!Window.MainTabs()->isVisible() || (ready && !ready(Window))) && guard.elapsed() < 60000)
        QApplication::processEvents();
}

}  // namespace kl::bench
