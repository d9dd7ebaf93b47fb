// The editor's main window on a project database, as the editor benchmarks
// measure it.
#pragma once

#include <functional>
#include <string>

#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/dialogs/Prompts.h"

namespace kl::bench {

// The desktop's prompts, with error messages written to std::cerr.
TEditorPrompts BenchPrompts();

// The data module on `file` and the main window over it, shown at 1200 x 800
// without the tips. Construction returns once the main tabs are visible and
// `ready` (when given) holds, or after 60 s. Prompts may be changed later:
// the data module asks through them.
struct TOpenedEditor {
    TOpenedEditor(const std::string& file, TEditorPrompts prompts,
                  const std::function<bool(const TMainForm&)>& ready = {});

    TEditorPrompts Prompts;
    Tdm1 Dm;
    TMainForm Window;
};

}  // namespace kl::bench
