/*
 * Reaps child processes through the Qt event loop. Watch opens a pidfd for each started child and
 * wraps it in a QSocketNotifier, which fires when the child exits. Reap then collects the status
 * with waitpid, runs and removes the handlers that WhenEnded added, and emits ChildEnded. WaitFor
 * runs a nested event loop until that signal names its pid, or calls a plain waitpid for an
 * unwatched child. InstallChildReaper hooks Watch and WaitFor into the process start and wait
 * code.
 */
#include "platform/qt/ChildReaper.h"

#include "platform/Processes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::qt {
namespace {

int OpenProcessDescriptor(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

ChildReaper& ChildReaper::Instance() {
    // Made once, parented to the running application object.
    static ChildReaper* reaper = new ChildReaper(QCoreApplication::instance());
    return *reaper;
}

void ChildReaper::Watch(pid_t pid) {
    int pidfd = OpenProcessDescriptor(pid);
    if (pidfd < 0)
        return; // without a process descriptor the child is reaped by whoever waits for it
    auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] { Reap(pid); });
    // The descriptor is closed when the notifier is destroyed, so deleteLater in Reap also
    // releases the pidfd.
    connect(notifier, &QObject::destroyed, [pidfd] { close(pidfd); });
    mWatches.insert(pid, notifier);
}

void ChildReaper::Reap(pid_t pid) {
    int status = 0;
    // WNOHANG suffices because the readable pidfd means the child has exited; only EINTR is
    // retried.
    while (waitpid(pid, &status, WNOHANG) < 0 && errno == EINTR) {
    }
    if (QObject* notifier = mWatches.take(pid)) {
        // Disabled before the deferred deletion, so the still-readable pidfd fires no second Reap.
        static_cast<QSocketNotifier*>(notifier)->setEnabled(false);
        notifier->deleteLater();
    }
    // Each handler gets the raw wait status; all the handlers for this pid run, then are removed.
    for (const auto& done : mEndHandlers.values(pid))
        done(status);
    mEndHandlers.remove(pid);
    emit ChildEnded(pid);
}

platform::ProcessHandle ChildReaper::Handle(pid_t pid) const {
    const auto* notifier = static_cast<const QSocketNotifier*>(mWatches.value(pid));
    // An unwatched or already reaped pid gives an empty handle.
    return notifier ? platform::ProcessHandle::Duplicate(pid, static_cast<int>(notifier->socket()))
                    : platform::ProcessHandle();
}

bool ChildReaper::WhenEnded(pid_t pid, std::function<void(int status)> done) {
    // Only watched children take handlers, since Reap never runs for the others.
    if (!mWatches.contains(pid))
        return false;
    mEndHandlers.insert(pid, std::move(done));
    return true;
}

void ChildReaper::WaitFor(pid_t pid) {
    if (!mWatches.contains(pid)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    QEventLoop loop;
    // Quits only when this pid ends; a child already reaped is no longer watched and goes the
    // waitpid way above.
    connect(this, &ChildReaper::ChildEnded, &loop, [&loop, pid](pid_t ended) {
        if (ended == pid)
            loop.quit();
    });
    loop.exec();
}

void InstallChildReaper() {
    platform::SetChildStartHook([](pid_t pid) { ChildReaper::Instance().Watch(pid); });
    platform::SetChildWaiter([](pid_t pid) { ChildReaper::Instance().WaitFor(pid); });
}

} // namespace platform::qt
