// Starting a program minimised on an X11 desktop: the top-level windows that the program, or a
// process it started, maps in the first seconds after its start are iconified as ICCCM asks
// (WM_CHANGE_STATE to IconicState, sent to the root window), which the window manager carries
// out. A window belongs to the program when the X client that owns it runs in one of the
// program's processes, as the X server says (the X Resource extension tells a client's process
// id, for every toolkit); its _NET_WM_PID, which the client writes itself, counts only where the
// server cannot say. The windows are looked for a few times a second on the event loop, so
// nothing waits.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace platform::qt {

// Watches the program's windows for the first seconds after its start and minimises each one
// once, as it appears. Where the desktop cannot minimise them (not an X11 display, or no window
// manager runs on it) it does nothing but tell the note handler why, once per process.
void MinimiseWindowsOf(pid_t pid);

// Installs MinimiseWindowsOf as the window minimiser of platform/Processes.h; note receives the
// one-time text that says why minimised starts are not available.
void InstallWindowMinimiser(std::function<void(const std::string&)> note);

} // namespace platform::qt
