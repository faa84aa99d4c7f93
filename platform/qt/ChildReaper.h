// Reaps every child that platform::StartProcess starts, inside the Qt event loop: each child
// gets a process descriptor (pidfd) watched by a socket notifier, and is reaped as soon as it
// ends. Waiting for a child runs a nested event loop until it has ended, so timers, sockets and
// windows go on working and nothing spins.
#pragma once

#include "platform/ProcessHandle.h"

#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <functional>
#include <sys/types.h>

namespace platform::qt {

class ChildReaper : public QObject {
    Q_OBJECT
public:
    // The reaper of the application (created on first use, a child of the application object).
    static ChildReaper& Instance();

    // Starts watching the child; it is reaped when it ends.
    void Watch(pid_t pid);
    // Returns when the child has ended (or at once when it is not watched and already gone).
    void WaitFor(pid_t pid);
    // The child, held by the descriptor opened when it started to be watched; an empty handle
    // when it is not watched (it has been reaped, say).
    platform::ProcessHandle Handle(pid_t pid) const;
    // Calls done with the child's wait status once the child has ended and been reaped, before
    // ChildEnded; false, and done is never called, when the child is not watched.
    bool WhenEnded(pid_t pid, std::function<void(int status)> done);

signals:
    void ChildEnded(pid_t pid);

private:
    using QObject::QObject;
    void Reap(pid_t pid);

    QHash<pid_t, QObject*> mWatches;
    QMultiHash<pid_t, std::function<void(int)>> mEndHandlers;
};

// Installs the reaper as the child-start hook and the waiter of platform/Processes.h.
void InstallChildReaper();

} // namespace platform::qt
