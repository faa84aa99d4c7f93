// Starting, finding and ending processes. Programs start from an argument vector, never
// through a shell.
#pragma once

#include "platform/ProcessHandle.h"

#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// Blocks the thread for the time given (the stand-in for Sleep); signals do not cut it short.
void SleepMilliseconds(int milliseconds);

// Starts program with the arguments (argv[1] on) and the default signal setup; 0 when it could
// not be started. A program or argument that holds a NUL byte cannot be passed whole: such a
// start is refused (0), never cut short. A program named without a "/" is looked for on the
// PATH. Every started child is handed to the child-start hook (which a program with an event
// loop uses to reap it).
pid_t StartProcess(const std::string& program, const std::vector<std::string>& arguments);

// The file that StartProcess starts for program: program itself when it holds a "/", else the
// first executable file of that name in a folder of the PATH; "" when there is none.
std::string FindProgram(const std::string& program);

// Opens a document, folder or web page with the desktop's program for it: "xdg-open", looked for
// on the PATH, with the target as its one argument (never through a shell; a relative path that
// begins with "-" is passed as "./" and the path, never as an option). The started process's
// id, 0 when it could not be started.
pid_t OpenWithDesktop(const std::string& target);

// Waits until the child has ended. The default blocks in waitpid; a program with an event loop
// installs a waiter that keeps its loop running.
void WaitForChild(pid_t pid);

void SetChildStartHook(std::function<void(pid_t)> hook);
void SetChildWaiter(std::function<void(pid_t)> waiter);

// Minimises the top-level windows that the started program, or a process it started, opens in
// the first seconds after its start, without holding up the caller. Without a minimiser (the
// default; a program with a desktop installs one) nothing is minimised.
void MinimiseWindowsOf(pid_t pid);
void SetWindowMinimiser(std::function<void(pid_t)> minimiser);

// Splits a command line into arguments with shell-like quoting: blanks separate arguments,
// single quotes take everything literally, double quotes and backslashes work as in a shell.
// Nothing is expanded.
std::vector<std::string> SplitCommandLine(const std::string& line);

// A running process of this user whose program file is path and whose parent does not run
// parentPath (so the program that started it has gone), an empty handle if none. A process whose
// program file was replaced or deleted while it ran counts as well. The handle is taken before
// the process is looked at, so it holds the process that was looked at.
ProcessHandle FindOrphanByProgram(const std::string& path, const std::string& parentPath);

// The process and every process descended from it that runs now (or has ended and not been
// reaped yet).
std::set<pid_t> ProcessAndDescendants(pid_t pid);

// True when the process exists, has not ended and belongs to a user we may inspect.
bool ProcessExists(pid_t pid);

// Ends the process: SIGTERM, then SIGKILL when it has not gone within the grace time. A process
// that has already ended is sent nothing.
void EndProcess(const ProcessHandle& process, int graceMilliseconds = 500);

// Gives up for good every capability of a process of an ordinary user (effective, permitted,
// inheritable and ambient: the program file granted them, or its parent passed them on). Root's
// capabilities are its user's own, which its other processes share: root keeps them. False when
// they could not all be given up. The process stays closed to the user's other processes, as a
// program started with capabilities is, so that none can take what it opened with them.
bool GiveUpFileCapabilities();

// Lets the user's other processes look into the process again (its descriptors among them), once
// it holds nothing that it opened with capabilities the user does not have.
void OpenToOwnUser();

// Takes the lock that makes this process the single instance of name for the user, held until
// the process ends; false when another process holds it. The lock lives in the session's
// runtime folder only when that folder belongs to the user and no one else may write to it,
// else in a private folder in the user's own data folder, so that no other user can hold it.
bool AcquireSingleInstanceLock(const std::string& name);

} // namespace platform
