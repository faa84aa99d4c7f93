// The child reaper: waiting for a program keeps the event loop running, and every child is
// reaped when it ends.
#include "MainWindowFixture.h"

#include <filesystem>

namespace {

TEST(ChildReaper, WaitingForAProgramKeepsTimersRunning) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    CoreTools::ProcessInfo info;
    auto started = std::chrono::steady_clock::now();
    ASSERT_NE(CoreTools::RunProgram("/bin/sleep", {"0.4"}, true, info), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(info.ProcessId)));
}

TEST(ChildReaper, AChildThatIsNotWaitedForIsReapedWhenItEnds) {
    CoreTools::ProcessInfo info;
    ASSERT_NE(CoreTools::RunProgram("/bin/true", {}, false, info), 0);
    std::string entry = "/proc/" + std::to_string(info.ProcessId);
    EXPECT_TRUE(SpinUntil([&entry] { return !std::filesystem::exists(entry); }));
}

} // namespace
