#include "editor/QuitSignals.h"

#include <fcntl.h>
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
}

}  // namespace kl
