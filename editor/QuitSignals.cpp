#include "editor/QuitSignals.h"

#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <csignal>

namespace kl {
namespace {

// The write end of the wake-up pipe; only the signal handler reads it.
int gWakeFd = -1;

extern "C" void OnQuitSignal(int) {
    const char byte = 1;
    // Nothing useful can be done if the pipe is full: a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(gWakeFd, &byte, 1);
}

// The database engine answers SIGTERM and SIGINT by shutting every
// connection down at once, from a thread of its own, and ending the
// process; pending edits could no longer be written. It asks first: the
// editor says no, and ends by itself once they are written.
extern "C" int HoldEngineShutdownOnSignal(const int reason, const int, void*) {
    return reason == fb_shutrsn_signal ? 1 : 0;
}

}  // namespace

void InstallQuitOnSignals(QObject* context, std::function<void()> onSignal) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gWakeFd = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [fd = fds[0], onSignal = std::move(onSignal)] {
        char buffer[16];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        onSignal();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, HoldEngineShutdownOnSignal, fb_shut_confirmation, nullptr);
}

}  // namespace kl
