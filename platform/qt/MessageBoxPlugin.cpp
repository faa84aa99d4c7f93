// The message-box plug-in: programs without a GUI of their own load it only when they have a box
// to show on the desktop.
#include "platform/qt/DesktopMessageBox.h"

#include <QApplication>
#include <cerrno>

namespace {

// The program's own application object, or one made here and kept until the process ends (it is
// never destroyed, so that no GUI teardown runs among the program's exit handlers).
void EnsureApplication() {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int ZelvaneShowMessageBox(const char* text,
                                                                            int icon, int buttons) {
    EnsureApplication();
    return static_cast<int>(platform::qt::ShowDesktopMessageBox(
        QString::fromUtf8(text), static_cast<platform::MessageIcon>(icon),
        static_cast<platform::MessageButtons>(buttons), nullptr));
}
