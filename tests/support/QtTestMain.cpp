// The main of every test program with a Qt GUI: a QApplication on the offscreen platform, with
// the program's child reaper installed.
#include "platform/qt/ChildReaper.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::qt::InstallChildReaper();
    return RUN_ALL_TESTS();
}
