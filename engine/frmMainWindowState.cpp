// The window's state between the screen and the notification area: a minimised window hides,
// and a restore brings it back normal where it was, whenever the window system's own word on an
// earlier minimise arrives.
#include "engine/frmMain.h"

#include <QEvent>
#include <QMoveEvent>
#include <QWindow>

namespace {

// A minimise that the window system reports this soon after a restore is its late word on the
// minimise before the restore; a later one is the user's own.
constexpr qint64 kLateReportMilliseconds = 1000;

} // namespace

void frmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize(event->spontaneous());
    QWidget::changeEvent(event);
}

// A minimised window leaves the screen for the notification area; where the desktop has no
// notification area it stays on the taskbar, so that it can always be brought back. The hide
// waits for the state change to finish, and a restore cancels it. The window system may report
// an earlier minimise only after a restore was asked for: the first minimise shortly after the
// restore, which the window system has not yet confirmed as a normal window, is that late
// report, and the window stays restored.
void frmMain::Form_Resize(bool fromWindowSystem) {
    if (!isMinimized()) {
        if (fromWindowSystem)
            mSinceRestore.invalidate();
        return;
    }
    if (mSinceRestore.isValid() && !mSinceRestore.hasExpired(kLateReportMilliseconds)) {
        ShowNormal();
        mSinceRestore.invalidate(); // the next minimise is a new one
        return;
    }
    if (mAssumeNotificationArea || QSystemTrayIcon::isSystemTrayAvailable())
        tmrHideToTray.start();
}

// The window's place, as the window system reports it while the window is on the screen, is
// where a restore brings it back: a window manager places a window that is shown anew where it
// likes, unless the window asks for its place.
void frmMain::moveEvent(QMoveEvent* event) {
    if (event->spontaneous() && isVisible() && !isMinimized())
        mPlace = geometry().topLeft();
    QWidget::moveEvent(event);
}

void frmMain::tmrHideToTray_Timer() {
    if (isMinimized())
        hide();
}

void frmMain::ShowNormal() {
    tmrHideToTray.stop();
    mSinceRestore.start();
    if (mPlace && isHidden())
        ReturnToPlace();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

// Qt hands a position on to the window system only when it differs from the one Qt holds, which
// a window that the window manager withdrew may no longer have: the position goes there through
// a step beside it.
void frmMain::ReturnToPlace() {
    windowHandle()->setPosition(*mPlace + QPoint(1, 0));
    windowHandle()->setPosition(*mPlace);
}

void frmMain::MinimiseToTray() {
    mSinceRestore.invalidate();
    showMinimized();
}
