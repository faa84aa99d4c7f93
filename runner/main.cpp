// ovZelvaneTester: performs one test until it succeeds and reports the success to Zelvane.
#include "platform/Processes.h"
#include "runner/frmMain.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// Zelvane ends a runner with SIGTERM at any moment: make sure nothing inherited holds it off.
void AllowTermination() {
    std::signal(SIGTERM, SIG_DFL);
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &terminate, nullptr);
}

// The command line as one text: the arguments joined by single blanks.
std::string CommandLineText(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return line;
}

// A page opened for the user (the SQL Server client's download page) is not waited for: let the
// system reap it rather than leave it a zombie for the runner's life.
void ReapOpenedPrograms() {
    std::signal(SIGCHLD, SIG_IGN);
}

} // namespace

int main(int argc, char** argv) {
    AllowTermination();
    // A runner left behind by a Zelvane that was killed could send a stale success to the next
    // one on the same port.
    platform::EndWithParent();
    ReapOpenedPrograms();
    RunnerClock clock;
    frmMain form(clock);
    bool replied = form.Form_Load(CommandLineText(argc, argv));
    // End at once: an SQL Server login abandoned at its time-out may still be running on its
    // own thread, and nothing is left to write.
    std::_Exit(replied ? 0 : 1);
}
