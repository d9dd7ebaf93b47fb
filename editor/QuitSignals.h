// Ends the editor cleanly on SIGTERM, SIGINT and SIGHUP (logout, `kill`,
// Ctrl+C in a terminal). The embedded database engine would shut its
// connections down on these signals before anything pending is written; the
// editor holds that back and handles them itself: the handler only wakes the
// event loop, which then runs `onSignal` (normally: close the main window,
// which writes pending edits first, and end).
#pragma once

#include <functional>

class QObject;

namespace kl {

// Call once, before the database is first opened. `context` must live as
// long as the event loop runs.
void InstallQuitOnSignals(QObject* context, std::function<void()> onSignal);

}  // namespace kl
