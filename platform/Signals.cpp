#include "platform/Signals.h"

#include <csignal>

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

} // namespace platform
