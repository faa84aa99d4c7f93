#include "dialogs/DesktopOpener.h"

#include "platform/MessageBox.h"
#include "platform/Processes.h"
#include "platform/qt/MousePointer.h"
#include "shared/DebugTrace.h"

namespace {

bool StartOpener(const std::string& target) {
    platform::qt::Hourglass hourglass;
    return platform::OpenWithDesktop(target) != 0;
}

} // namespace

bool OpenOnDesktop(const std::string& target) {
    if (StartOpener(target))
        return true;
    WriteDebugLog("Couldn't start xdg-open for " + target, 5, IndentNone);
    platform::ShowMessageBox("The desktop's opener xdg-open cannot be found, so " + target +
                                 " cannot be opened.\n\nInstall the package xdg-utils, which "
                                 "provides it.",
                             platform::MessageIcon::Exclamation);
    return false;
}
