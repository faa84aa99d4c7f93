// Zelvane: waits at the start of a workstation until the resources that its software needs are
// there, then starts that software. The only argument is the debug switch "/DEBUG".
#include "engine/Pictures.h"
#include "engine/frmMain.h"
#include "platform/qt/ChildReaper.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/X11Minimiser.h"
#include "shared/DebugTrace.h"

#include <QApplication>
#include <cstdlib>

namespace {

int Run(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zelvane");
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window without an icon of its own, the message boxes among them, shows the program's.
    QApplication::setWindowIcon(Pictures::WindowIcon());
    platform::qt::InstallChildReaper();
    platform::qt::InstallQtMessageBoxHandler();
    platform::qt::InstallTopLevelWindowCounter();
    platform::qt::InstallWindowMinimiser(
        [](const std::string& note) { WriteDebugLog(note, 5, IndentNone); });

    frmMain window;
    QObject::connect(&window, &frmMain::Unloaded, &app, [] { QCoreApplication::exit(0); });
    platform::qt::InstallSessionEndHandler([&window] { window.close(); });
    if (!window.Form_Load())
        return 0;
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    int code = Run(argc, argv);
    // End at once: a connection try of the SQL Server dialog that still waits on its server
    // runs on a thread of its own, which is left behind, and nothing is left to write.
    std::_Exit(code);
}
