// The child reaper: waiting for a program keeps the event loop running, and every child is
// reaped when it ends.
#include "platform/ProcessInfo.h"
#include "shared/toolkit/CoreTools.h"
#include "tests/support/QtWait.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// RunProgram with true waits for the child. The 10 ms timer still ticks at least 5 times during a
// wait of at least 400 ms, which shows the event loop ran meanwhile. The missing /proc entry shows
// the ended child was reaped rather than left behind.
TEST(ChildReaper, WaitingForAProgramKeepsTimersRunning) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    CoreTools::ProcessInfo info;
    auto started = std::chrono::steady_clock::now();
    ASSERT_NE(CoreTools::RunProgram("/bin/sleep", {"0.4"}, true, CoreTools::kShowNormal, info), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(info.ProcessId)));
}

// Twenty children run without a wait. SpinUntil keeps the event loop going until every /proc entry
// is gone and the open descriptor count is back to the one taken before.
TEST(ChildReaper, ChildrenThatAreNotWaitedForAreReapedAndLeaveNoDescriptor) {
    Spin(); // the application's own descriptors are open
    int descriptors = platform::OpenHandleCount();
    std::vector<std::string> entries;
    for (int i = 0; i < 20; ++i) {
        CoreTools::ProcessInfo info;
        ASSERT_NE(CoreTools::RunProgram("/bin/true", {}, false, CoreTools::kShowNormal, info), 0);
        entries.push_back("/proc/" + std::to_string(info.ProcessId));
    }
    EXPECT_TRUE(SpinUntil([&entries] {
        return std::none_of(entries.begin(), entries.end(), [](const std::string& entry) {
            return std::filesystem::exists(entry);
        });
    }));
    EXPECT_TRUE(SpinUntil([descriptors] { return platform::OpenHandleCount() == descriptors; }));
}

} // namespace
