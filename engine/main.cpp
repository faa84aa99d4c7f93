// Zelvane: waits at the start of a workstation until the resources that its software needs are
// there, then starts that software. The only argument is the debug switch "/DEBUG".
#include "engine/frmMain.h"
#include "platform/qt/ChildReaper.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/SessionEnd.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zelvane");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::qt::InstallChildReaper();
    platform::qt::InstallQtMessageBoxHandler();
    platform::qt::InstallTopLevelWindowCounter();

    frmMain window;
    platform::qt::InstallSessionEndHandler([&window] { window.close(); });
    if (!window.Form_Load())
        return 0;
    return QApplication::exec();
}
