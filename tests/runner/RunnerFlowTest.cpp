// The runner's flow driven in-process, with a clock whose pauses take no time.
#include "RunnerFixture.h"
#include "platform/Locations.h"
#include "runner/frmMain.h"
#include "shared/EventLog.h"

#include <cmath>
#include <gmock/gmock.h>

namespace runner_test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::EndsWith;

struct StopRun {};

// Time moves only when the runner pauses; after stopAfter pauses of the test loop the run is
// broken off, and at pause number onPause the action runs.
class FakeClock : public RunnerClock {
public:
    explicit FakeClock(double start = 1'700'000'000.25) : now_(start) {}
    void Sleep(int milliseconds) override {
        pauses.push_back(milliseconds);
        now_ += milliseconds / 1000.0;
        if (action && pauses.size() == actionAt)
            action();
        if (pauses.size() > stopAfter)
            throw StopRun{};
    }
    double Now() override { return now_; }

    std::vector<int> pauses;
    size_t stopAfter = 1000;
    size_t actionAt = 0;
    std::function<void()> action;

private:
    double now_;
};

class RunnerFlow : public RunnerFixture {
protected:
    bool Run(FakeClock& clock, int testType, const std::string& primary, const std::string& data) {
        frmMain form(clock);
        return form.Form_Load(CommandLine(listener_.Port(), testType, primary, data));
    }
};

TEST_F(RunnerFlow, RepliesAfterTheFirstPauseForAnUnknownType) {
    FakeClock clock;
    ASSERT_TRUE(Run(clock, -1, "0", ""));
    EXPECT_EQ(listener_.Receive(), Reply("-1", '0'));
    EXPECT_THAT(clock.pauses, ElementsAre(1000));
}

// The wait ends at the first check in a later second than start + N: between N and N + 1
// seconds after the test began, whatever fraction of a second it began at.
TEST_F(RunnerFlow, WaitEndsBetweenNAndNPlusOneSeconds) {
    struct Case {
        std::string data;
        double start;
        size_t pausesInTest;
    };
    for (const Case& c :
         {Case{"3", 1e9 + 0.0, 4}, Case{"3", 1e9 + 0.999, 4}, Case{"0", 1e9 + 0.5, 1},
          Case{"soon", 1e9 + 0.5, 1}, Case{"2.4", 1e9 + 0.7, 4}, Case{"-5", 1e9 + 0.5, 0}}) {
        FakeClock clock(c.start);
        ASSERT_TRUE(Run(clock, TestWait, "1", c.data)) << c.data;
        EXPECT_EQ(listener_.Receive(), Reply("3", '1'));
        EXPECT_EQ(clock.pauses.size(), 1 + c.pausesInTest) << c.data;
        EXPECT_THAT(clock.pauses, Each(1000));
    }
}

// Types 0 to 2 log their 1st, 61st, 121st ... failure; the others never log.
TEST_F(RunnerFlow, LogsOneFailureInSixty) {
    struct Case {
        int testType;
        std::string primary;
        std::string data;
        std::string logged;
    };
    std::string missing = At("missing folder");
    for (const Case& c :
         {Case{TestPing, "1", "a..b", "Test Failure (Primary Ping: a..b is not available"},
          Case{TestFolder, "0", missing,
               "Test Failure (Alternate Folder Check: " + missing + " is not available"},
          Case{TestDrive, "1", missing,
               "Test Failure (Primary Folder Check: " + missing + " is not available"},
          Case{TestWaveOut, "1", "No Such Device", ""}}) {
        std::filesystem::remove_all(LogFolder());
        std::filesystem::create_directories(LogFolder());
        FakeClock clock;
        clock.stopAfter = 1 + 121; // the first pause, then 121 failed attempts
        EXPECT_THROW(Run(clock, c.testType, c.primary, c.data), StopRun);
        auto lines = LogLines();
        if (c.logged.empty()) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 3u) << c.logged; // failures 1, 61 and 121
        EXPECT_THAT(lines, Each(EndsWith("\t" + c.logged + "\r")));
    }
}

// Where the user may open no ICMP socket (PingAsUser.sh runs this as an ordinary user in a
// namespace whose ping_group_range takes no group), a ping can never pass: the first attempt
// logs the cause and both remedies once, the trace says it at every attempt, and the test goes
// on, since the permission may be granted while it waits.
TEST_F(RunnerFlow, APingThatIsNotPermittedSaysWhyOnceAndGoesOn) {
    platform::IcmpHandle probe = platform::IcmpCreateFile();
    platform::IcmpCloseHandle(probe);
    if (!platform::IcmpNotPermitted(probe))
        GTEST_SKIP() << "this user may open an ICMP socket";
    CoreTools::SetDebugLevel(10);
    CoreTools::SetDebugPath(At("trace/"));
    FakeClock clock;
    clock.stopAfter = 6; // broken off at the pause after the sixth failed attempt
    EXPECT_THROW(Run(clock, TestPing, "1", "127.0.0.1"), StopRun);
    CoreTools::SetDebugLevel(0);

    std::string cause = "Ping not permitted: this user may open no ICMP socket. Either allow one "
                        "of its groups in the sysctl net.ipv4.ping_group_range, or give the "
                        "runner the capability cap_net_raw: setcap cap_net_raw+ep " +
                        platform::JoinPath(platform::ProgramFolder(), platform::ProgramFileName());
    EXPECT_THAT(
        LogLines(),
        ElementsAre(EndsWith("\t" + cause + "\r"),
                    EndsWith("\tTest Failure (Primary Ping: 127.0.0.1 is not available\r")));
    std::istringstream trace(ReadFile(At("trace/runner_tests.") + TodayText() + ".log"));
    int said = 0;
    for (std::string line; std::getline(trace, line);)
        said += line.ends_with(" " + cause + "\r") && line.find("WriteToLogFile") == line.npos;
    EXPECT_EQ(said, 6);
}

TEST_F(RunnerFlow, FindsAFolderThatAppearsWhileItWaits) {
    std::string folder = At("share/arrives later");
    FakeClock clock;
    clock.actionAt = 4;
    clock.action = [&] { std::filesystem::create_directories(folder); };
    ASSERT_TRUE(Run(clock, TestFolder, "1", folder));
    EXPECT_EQ(listener_.Receive(), Reply("1", '1'));
    EXPECT_EQ(clock.pauses.size(), 4u); // found on the attempt right after it appeared
    EXPECT_EQ(LogLines().size(), 1u);   // only the first failure was logged
}

class SoundFlow : public RunnerFlow {
protected:
    void SetUp() override {
        RunnerFlow::SetUp();
        setenv("ALSA_CONFIG_PATH", At("asound.conf").c_str(), 1);
        WriteFile(At("asound.conf"),
                  "pcm.speakers { type null\n hint { show on description \"Desk Speakers\" } }\n"
                  "pcm.mic { type null }\n"
                  "namehint.pcm { mic \"mic|Desk Microphone|IOIDInput\" }\n");
    }
};

// Names are compared whole and without regard to case; each direction has its own devices.
TEST_F(SoundFlow, ComparesDeviceNamesWholeWithoutCase) {
    struct Case {
        int testType;
        std::string data;
        bool found;
    };
    for (const Case& c :
         {Case{TestWaveOut, "desk SPEAKERS", true}, Case{TestWaveOut, "Desk", false},
          Case{TestWaveOut, "Desk Microphone", false}, Case{TestWaveIn, "DESK MICROPHONE", true},
          Case{TestWaveIn, "Desk Speakers Extra", false}}) {
        FakeClock clock;
        clock.stopAfter = 3;
        if (c.found) {
            ASSERT_TRUE(Run(clock, c.testType, "0", c.data)) << c.data;
            EXPECT_EQ(listener_.Receive(), Reply(std::to_string(c.testType), '0'));
        } else {
            EXPECT_THROW(Run(clock, c.testType, "0", c.data), StopRun) << c.data;
        }
    }
}

TEST(ReplyMessage, IsElevenBytesForAKnownType) {
    EXPECT_EQ(ReplyMessage(4, false), std::string("SUCCESS\x17"
                                                  "4\x17"
                                                  "0",
                                                  11));
    EXPECT_EQ(ReplyMessage(0, true), std::string("SUCCESS\x17"
                                                 "0\x17"
                                                 "1",
                                                 11));
    EXPECT_EQ(ReplyMessage(-12, true), std::string("SUCCESS\x17-12\x17"
                                                   "1"));
}

} // namespace
} // namespace runner_test
