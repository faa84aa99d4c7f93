// The message-box plug-in: programs without a GUI of their own load it only when they have a box
// to show on the desktop.
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cerrno>

namespace {

QMessageBox::Icon IconOf(platform::MessageIcon icon) {
    switch (icon) {
    case platform::MessageIcon::Critical:
        return QMessageBox::Critical;
    case platform::MessageIcon::Question:
        return QMessageBox::Question;
    case platform::MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case platform::MessageIcon::Information:
        return QMessageBox::Information;
    case platform::MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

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
    bool question =
        static_cast<platform::MessageButtons>(buttons) == platform::MessageButtons::YesNo;
    QMessageBox box(IconOf(static_cast<platform::MessageIcon>(icon)),
                    QApplication::applicationDisplayName(), QString::fromUtf8(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    int answer = box.exec();
    if (!question)
        return static_cast<int>(platform::MessageAnswer::Ok);
    return static_cast<int>(answer == QMessageBox::Yes ? platform::MessageAnswer::Yes
                                                       : platform::MessageAnswer::No);
}
