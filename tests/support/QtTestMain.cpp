// The main of every test program with a Qt GUI: a QApplication on the offscreen platform, with
// the program's child reaper installed; what a test armed to act on a window ends with the test.
#include "platform/qt/ChildReaper.h"
#include "tests/support/QtWindows.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class WindowActionsEndWithTheirTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { DisarmWindowActions(); }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::qt::InstallChildReaper();
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowActionsEndWithTheirTest);
    return RUN_ALL_TESTS();
}
