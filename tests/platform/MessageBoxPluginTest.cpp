// With a display, the runner shows its message boxes through the plug-in in the program folder,
// loading the GUI toolkit only for a box; without the plug-in the text goes to standard error.
#include "tests/runner/RunnerFixture.h"

#include <gmock/gmock.h>

namespace runner_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class MessageBoxPlugin : public RunnerFixture {
protected:
    void SetUp() override {
        RunnerFixture::SetUp();
        setenv("DISPLAY", ":zelvane-test", 1); // never reached: Qt draws offscreen
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
};

TEST_F(MessageBoxPlugin, ShowsTheBoxOnTheDisplay) {
    RunnerProcess runner = StartRunner("TestType=7");
    ASSERT_TRUE(WaitUntil([&runner] { return runner.Maps("libQt6Widgets"); }));
    // The box waits for the user; the runner ends only when it is ended.
    EXPECT_EQ(runner.WaitForEnd(500ms), std::nullopt);
    EXPECT_THAT(ReadFile(ErrorFile()), Not(HasSubstr("No TCP Reply Port Specified!")));
    kill(runner.Pid(), SIGTERM);
    auto status = runner.WaitForEnd();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

TEST_F(MessageBoxPlugin, ATestingRunnerDoesNotLoadTheToolkit) {
    RunnerProcess runner =
        StartRunner(TesterCommandLine(listener_.Port(), TestFolder, true, At("no")));
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(runner.Maps("libQt6Widgets"));
}

TEST_F(MessageBoxPlugin, FallsBackToStandardErrorWithoutThePlugin) {
    std::string program = At("program/ovZelvaneTester");
    std::filesystem::create_directories(At("program"));
    std::filesystem::copy_file(RUNNER_PROGRAM, program);
    RunnerProcess runner = StartRunner("TestType=7", program);
    auto status = runner.WaitForEnd();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(ReadFile(ErrorFile()), "No TCP Reply Port Specified!\n");
}

} // namespace
} // namespace runner_test
