// Ending the session: SIGTERM and SIGINT (as a desktop session sends them at log-out) reach the
// event loop through a self-pipe, where they run the program's normal shutdown.
#pragma once

#include <functional>

namespace platform::qt {

// Installs the signal handlers; onEnd runs on the event loop for each signal that arrives.
void InstallSessionEndHandler(std::function<void()> onEnd);

} // namespace platform::qt
