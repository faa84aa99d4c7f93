/*
 * Registers Qt-backed callbacks with the platform layer: message boxes over the active window, and
 * a count of top-level windows.
 */
#include "platform/qt/QtDesktop.h"

#include "platform/MessageBox.h"
#include "platform/ProcessInfo.h"
#include "platform/qt/DesktopMessageBox.h"

#include <QApplication>

namespace platform::qt {
namespace {

MessageAnswer ShowQtMessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    // activeWindow may be null, and the box then has no parent.
    return ShowDesktopMessageBox(QString::fromStdString(text), icon, buttons,
                                 QApplication::activeWindow());
}

} // namespace

void InstallQtMessageBoxHandler() {
    platform::SetMessageBoxHandler(ShowQtMessageBox);
}

void InstallTopLevelWindowCounter() {
    // Counts every top-level widget that topLevelWidgets returns, hidden ones included.
    platform::SetTopLevelWindowCounter(
        [] { return static_cast<int>(QApplication::topLevelWidgets().size()); });
}

} // namespace platform::qt
