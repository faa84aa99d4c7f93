// The window's state between the screen and the notification area: a minimised window hides,
// and a restore brings it back normal, whenever the window system's own word on an earlier
// minimise arrives.
#include "engine/frmMain.h"

#include <QEvent>

void frmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize(event->spontaneous());
    QWidget::changeEvent(event);
}

// A minimised window leaves the screen for the notification area; where the desktop has no
// notification area it stays on the taskbar, so that it can always be brought back. The hide
// waits for the state change to finish, and a restore cancels it. The window system may report
// an earlier minimise only after a restore was asked for: the first minimise after the restore
// that the window system has not yet confirmed as a normal window is that late report, and the
// window stays restored.
void frmMain::Form_Resize(bool fromWindowSystem) {
    if (!isMinimized()) {
        if (fromWindowSystem)
            mRestoreAsked = false;
        return;
    }
    if (mRestoreAsked) { // the late report of the minimise before the restore
        ShowNormal();
        mRestoreAsked = false; // the next minimise is a new one
        return;
    }
    if (mAssumeNotificationArea || QSystemTrayIcon::isSystemTrayAvailable())
        tmrHideToTray.start();
}

void frmMain::tmrHideToTray_Timer() {
    if (isMinimized())
        hide();
}

void frmMain::ShowNormal() {
    tmrHideToTray.stop();
    mRestoreAsked = true;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void frmMain::MinimiseToTray() {
    mRestoreAsked = false;
    showMinimized();
}
