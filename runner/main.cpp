// ovZelvaneTester: performs one test until it succeeds and reports the success to Zelvane.
#include "runner/frmMain.h"

#include <csignal>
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

} // namespace

int main(int argc, char** argv) {
    AllowTermination();
    RunnerClock clock;
    frmMain form(clock);
    return form.Form_Load(CommandLineText(argc, argv)) ? 0 : 1;
}
