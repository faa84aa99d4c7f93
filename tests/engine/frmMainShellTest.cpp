// The window's shell: the window's unload, and the window between the screen and the
// notification area when the window system reports its states late, and its place.
#include "MainWindowFixture.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {

using Shell = MainWindowFixture;

// The unload asks the program to end once; it ends no event loop itself, so that whatever runs
// on in the same process (another window, a dialog, an action waited for) still waits.
TEST_F(Shell, TheUnloadAsksTheProgramToEndAndLeavesTheEventLoopsRunning) {
    ASSERT_TRUE(Load());
    int unloaded = 0;
    QObject::connect(window_.get(), &frmMain::Unloaded, [&unloaded] { ++unloaded; });
    window_->close();
    window_->close();
    EXPECT_EQ(unloaded, 1);
    QEventLoop loop;
    QTimer::singleShot(10, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

struct RestoreCase {
    std::string name;
    bool hiddenBeforeTheClick; // the hide that followed the minimise has run
    bool lateMinimiseReport;   // the window system reports the minimise after the click
};

void PrintTo(const RestoreCase& row, std::ostream* out) {
    *out << row.name;
}

class TrayRestore : public Shell, public testing::WithParamInterface<RestoreCase> {
protected:
    void ClickTrayIcon() const {
        emit window_->findChild<QSystemTrayIcon*>()->activated(QSystemTrayIcon::Trigger);
    }
    // The window system's own word that the window is minimised, delivered as it delivers it
    // (the offscreen screen reports every state it is asked for).
    void ReportMinimised() const { window_->windowHandle()->setWindowStates(Qt::WindowMinimized); }
    bool ShownNormal() const { return window_->isVisible() && !window_->isMinimized(); }
    // A window whose sequence completes at once and which then minimises to the notification
    // area (which the offscreen screen has not: the window is told to assume one).
    bool RunASequenceThatMinimises() {
        AddAction(true, "One", Script("one"), "", true);
        window_ = std::make_unique<frmMain>();
        window_->TrustEveryReplySender();
        window_->AssumeNotificationArea();
        return window_->Form_Load();
    }
};

// A sequence that succeeds minimises the window into the notification area; one left click on
// the icon brings it back normal, whatever of the minimise arrives after the click.
TEST_P(TrayRestore, OneClickRestoresTheWindow) {
    const RestoreCase& row = GetParam();
    if (row.lateMinimiseReport && QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "only the offscreen screen reports the minimise as asked";
    ASSERT_TRUE(RunASequenceThatMinimises());
    ASSERT_TRUE(window_->isMinimized());
    if (row.hiddenBeforeTheClick) {
        Spin(50);
        ASSERT_FALSE(window_->isVisible());
    }

    ClickTrayIcon();
    if (row.lateMinimiseReport)
        ReportMinimised();
    Spin(50);
    EXPECT_TRUE(ShownNormal());

    if (row.lateMinimiseReport) { // the late report is taken once: the next minimise hides
        window_->showMinimized();
        Spin(50);
        EXPECT_FALSE(window_->isVisible());
    }
}

// A window system that says nothing of the window's state while it is silent: neither that a
// restored window is normal nor, late, that it was minimised, as some window managers do.
class SilentWindowSystem : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        return silent && event->type() == QEvent::WindowStateChange && event->spontaneous();
    }
    bool silent = true;
};

// Only a minimise that follows the restore at once is the window system's late word: the user's
// own minimise a while later hides the window, though the window system never said that the
// restored window is normal.
TEST_F(TrayRestore, TheUsersOwnMinimiseAWhileAfterARestoreHides) {
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "only the offscreen screen reports the minimise as asked";
    ASSERT_TRUE(RunASequenceThatMinimises());
    SilentWindowSystem windowSystem;
    window_->installEventFilter(&windowSystem);
    ClickTrayIcon();
    Spin(1100);
    ASSERT_TRUE(ShownNormal());
    windowSystem.silent = false;
    ReportMinimised();
    Spin(50);
    EXPECT_FALSE(window_->isVisible());
}

// The window comes back from the notification area where the window system last showed it,
// whatever place the hidden window had meanwhile. (A window manager places a window that is shown
// anew where it likes unless the window asks for its place; the offscreen screen places it as
// asked, so only the place kept and given back shows here.)
TEST_F(TrayRestore, TheWindowComesBackWhereItWas) {
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "only the offscreen screen places the window as asked";
    ASSERT_TRUE(RunASequenceThatMinimises());
    ClickTrayIcon();
    const QPoint place(140, 90);
    QWindow* window = window_->windowHandle();
    window->setPosition(place); // the user moves the window
    ASSERT_TRUE(SpinUntil([this, place] { return window_->geometry().topLeft() == place; }));
    window_->showMinimized();
    ASSERT_TRUE(SpinUntil([this] { return !window_->isVisible(); }));
    window->setPosition(place + QPoint(300, 200));
    Spin(50);

    ClickTrayIcon();
    Spin(50);
    EXPECT_TRUE(ShownNormal());
    EXPECT_EQ(window_->geometry().topLeft(), place);
}

INSTANTIATE_TEST_SUITE_P(LateStates, TrayRestore,
                         testing::Values(RestoreCase{"AHidePendingAtTheClick", false, false},
                                         RestoreCase{"AMinimiseReportedAfterTheClick", true, true},
                                         RestoreCase{"BothAfterTheClick", false, true}),
                         [](const testing::TestParamInfo<RestoreCase>& row) {
                             return row.param.name;
                         });

} // namespace
