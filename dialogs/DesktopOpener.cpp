/*
 * Opens a file or folder with the desktop's opener xdg-open and tells the user, by message box and
 * debug log, when that fails. OpenOnDesktop starts the opener under the hourglass pointer and
 * returns at once. The child reaper later hands back the opener's wait status, which becomes a
 * short failure text and a reason with advice.
 */
#include "dialogs/DesktopOpener.h"

#include "platform/MessageBox.h"
#include "platform/Processes.h"
#include "platform/qt/ChildReaper.h"
#include "platform/qt/MousePointer.h"
#include "shared/DebugTrace.h"

#include <sys/wait.h>

namespace {

pid_t StartOpener(const std::string& target) {
    platform::qt::Hourglass hourglass;
    return platform::OpenWithDesktop(target);
}

void SayOpenerMissing(const std::string& target) {
    WriteDebugLog("Couldn't start xdg-open for " + target, 5, IndentNone);
    platform::ShowMessageBox("The desktop's opener xdg-open cannot be found, so " + target +
                                 " cannot be opened.\n\nInstall the package xdg-utils, which "
                                 "provides it.",
                             platform::MessageIcon::Exclamation);
}

// How the opener ended, when that was a failure: "" for a success.
std::string OpenerFailure(int status) {
    // Only exit status 0 is a success. Exit status 2 gives "it ended with status 2", and any
    // status that is not a normal exit is read as an end by signal.
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0
                   ? ""
                   : "it ended with status " + std::to_string(WEXITSTATUS(status));
    return "it was ended by signal " + std::to_string(WTERMSIG(status));
}

// Why the opener failed, as its status tells it, and what the user can do.
std::string OpenerFailureReason(int status) {
    // An end by signal maps to 0 and so gets the default advice; exit codes 1 to 4 each get their
    // own reason.
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : 0) {
    case 1:
        return "The opener was called in a way that it does not understand: report this to "
               "support.";
    case 2:
        return "That file or folder does not exist: it may have been moved or deleted.";
    case 3:
        return "A program that opens that kind of file is missing: install one, or choose one "
               "for that kind of file in the desktop's settings.";
    case 4:
        return "The program that opens that kind of file failed: open the file from that "
               "program to see why, or choose another one for that kind of file in the "
               "desktop's settings.";
    default:
        return "Run xdg-open with the same file in a terminal to see why.";
    }
}

// The opener ends with a failure where the file does not exist, where the desktop has no
// program for its kind, or where that program fails.
void SayWhenOpenerFails(pid_t opener, const std::string& target) {
    // The callback runs once the reaper sees the opener end, after OpenOnDesktop has already
    // returned true. target is captured by value because the caller's string may be gone by then.
    platform::qt::ChildReaper::Instance().WhenEnded(opener, [target](int status) {
        std::string failure = OpenerFailure(status);
        if (failure.empty())
            return;
        WriteDebugLog("xdg-open could not open " + target + ": " + failure, 5, IndentNone);
        platform::ShowMessageBox("The desktop's opener xdg-open could not open " + target + " (" +
                                     failure + ").\n\n" + OpenerFailureReason(status),
                                 platform::MessageIcon::Exclamation);
    });
}

} // namespace

bool OpenOnDesktop(const std::string& target) {
    pid_t opener = StartOpener(target);
    // A pid of 0 counts as the opener not starting at all, so no end is waited for and false is
    // returned.
    if (opener == 0) {
        SayOpenerMissing(target);
        return false;
    }
    SayWhenOpenerFails(opener, target);
    return true;
}
