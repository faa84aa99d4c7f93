// ovZelvaneTester: performs one test until it succeeds and reports the success to Zelvane.
#include "platform/Processes.h"
#include "platform/Signals.h"
#include "runner/frmMain.h"
#include "runner/modPing.h"
#include "shared/modZelvane.h"

#include <cstdlib>
#include <string>

namespace {

// The command line as one text: the arguments joined by single blanks.
std::string CommandLineText(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return line;
}

} // namespace

int main(int argc, char** argv) {
    // A runner whose program file grants it the capability to ping opens the socket it needs with
    // it, then gives up every capability for good, before it reads its environment or settings
    // or loads a library: nothing that its caller chooses runs with more than the caller's rights.
    // Until it has closed that socket, no other process of the user may look into it.
    std::string commandLine = CommandLineText(argc, argv);
    bool holdsPingSocket = TestTypeOf(commandLine) == TestPing && OpenPingSocket();
    if (!platform::GiveUpFileCapabilities())
        std::_Exit(1);
    if (!holdsPingSocket)
        platform::OpenToOwnUser();
    // Zelvane ends a runner with SIGTERM at any moment: nothing inherited may hold it off.
    platform::AllowTermination();
    // A runner left behind by a Zelvane that was killed could send a stale success to the next
    // one on the same port.
    platform::EndWithParent();
    // A page opened for the user (the SQL Server client's download page) is not waited for: the
    // system reaps it rather than leave it a zombie for the runner's life.
    platform::ReapChildrenAutomatically();
    RunnerClock clock;
    frmMain form(clock);
    bool replied = form.Form_Load(commandLine);
    // End at once: an SQL Server login abandoned at its time-out may still be running on its
    // own thread, and nothing is left to write.
    std::_Exit(replied ? 0 : 1);
}
