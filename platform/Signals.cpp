/*
 * Adjusts process-wide signal handling: SIGTERM's default action, automatic reaping of children,
 * and a SIGTERM when the parent dies.
 */
#include "platform/Signals.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

void AllowTermination() {
    std::signal(SIGTERM, SIG_DFL);
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &terminate, nullptr);
}

void ReapChildrenAutomatically() {
    std::signal(SIGCHLD, SIG_IGN);
}

void EndWithParent() {
    // Read before prctl, so that a parent that ends between the two calls is still noticed.
    pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) // the parent went before the signal was set
        raise(SIGTERM);
}

} // namespace platform
