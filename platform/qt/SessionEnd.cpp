/*
 * Turns SIGTERM and SIGINT into a callback on the Qt event loop through a self-pipe: the handler
 * only writes a byte, a socket notifier on the read end wakes the loop, and the loop drains the
 * pipe and runs onEnd.
 */
#include "platform/qt/SessionEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform::qt {
namespace {

int gSignalPipe[2] = {-1, -1};

void NoteSignal(int) {
    // write may change errno; restoring it leaves the interrupted code's errno as it was.
    int savedErrno = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(gSignalPipe[1], &byte, 1);
    errno = savedErrno;
}

void DrainPipe() {
    char buffer[64];
    // The read end is non-blocking, so the loop ends once the pipe is empty instead of blocking.
    while (read(gSignalPipe[0], buffer, sizeof buffer) > 0) {
    }
}

} // namespace

void InstallSessionEndHandler(std::function<void()> onEnd) {
    // The pipe is made on the first call only; if pipe2 fails, nothing is installed.
    if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onEnd = std::move(onEnd)] {
        DrainPipe();
        onEnd();
    });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace platform::qt
