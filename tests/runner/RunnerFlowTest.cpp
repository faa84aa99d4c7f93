// The runner's flow driven in-process, with a clock whose pauses take no time.
#include "RunnerFixture.h"
#include "platform/AlsaLibrary.h"
#include "platform/Locations.h"
#include "runner/frmMain.h"
#include "shared/EventLog.h"
#include "tests/support/OwnNetwork.h"

#include <cmath>
#include <gmock/gmock.h>

namespace runner_test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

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
    bool Run(FakeClock& clock, int testType, bool primary, const std::string& data) {
        frmMain form(clock);
        return form.Form_Load(TesterCommandLine(listener_.Port(), testType, primary, data));
    }
};

TEST_F(RunnerFlow, RepliesAfterTheFirstPauseForAnUnknownType) {
    FakeClock clock;
    ASSERT_TRUE(Run(clock, -1, false, ""));
    EXPECT_EQ(listener_.Receive(), ReplyMessage(-1, false));
    EXPECT_THAT(clock.pauses, ElementsAre(1000));
}

// The wait ends at the first check in a later second than start + N: between N and N + 1
// seconds after the test began, whatever fraction of a second it began at.
TEST_F(RunnerFlow, WaitEndsBetweenNAndNPlusOneSeconds) {
    struct Case {
        const char* name;
        std::string data;
        double start;
        size_t pausesInTest;
    };
    for (const Case& c :
         {Case{"on a whole second", "3", 1e9 + 0.0, 4},
          Case{"at a second's end", "3", 1e9 + 0.999, 4}, Case{"no seconds", "0", 1e9 + 0.5, 1},
          Case{"no number", "soon", 1e9 + 0.5, 1}, Case{"fraction", "2.4", 1e9 + 0.7, 4},
          Case{"negative", "-5", 1e9 + 0.5, 0}}) {
        SCOPED_TRACE(c.name);
        FakeClock clock(c.start);
        ASSERT_TRUE(Run(clock, TestWait, true, c.data));
        EXPECT_EQ(listener_.Receive(), ReplyMessage(3, true));
        EXPECT_EQ(clock.pauses.size(), 1 + c.pausesInTest);
        EXPECT_THAT(clock.pauses, Each(1000));
    }
}

// Types 0 to 2 log their 1st, 61st, 121st ... failure; the others never log.
TEST_F(RunnerFlow, LogsOneFailureInSixty) {
    struct Case {
        const char* name;
        int testType;
        bool primary;
        std::string data;
        std::string logged;
    };
    std::string missing = At("missing folder");
    for (const Case& c :
         {Case{"ping", TestPing, true, "a..b", "Test Failure (Primary Ping: a..b is not available"},
          Case{"folder", TestFolder, false, missing,
               "Test Failure (Alternate Folder Check: " + missing + " is not available"},
          Case{"drive", TestDrive, true, missing,
               "Test Failure (Primary Folder Check: " + missing + " is not available"},
          Case{"sound device", TestWaveOut, true, "No Such Device", ""}}) {
        SCOPED_TRACE(c.name);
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
        ASSERT_EQ(lines.size(), 3u); // failures 1, 61 and 121
        EXPECT_THAT(lines, Each(c.logged));
    }
}

// Where the user may open no ICMP socket (PingAsUser.sh runs this as an ordinary user in a
// namespace whose ping_group_range takes no group), a ping can never pass: the first attempt
// logs the cause and both remedies once, and the test goes on, since the permission may be
// granted while it waits.
TEST_F(RunnerFlow, APingThatIsNotPermittedSaysWhyOnceAndGoesOn) {
    platform::IcmpHandle probe = platform::IcmpCreateFile();
    platform::IcmpCloseHandle(probe);
    if (!platform::IcmpNotPermitted(probe))
        GTEST_SKIP() << "this user may open an ICMP socket";
    FakeClock clock;
    clock.stopAfter = 6; // broken off at the pause after the sixth failed attempt
    EXPECT_THROW(Run(clock, TestPing, true, "127.0.0.1"), StopRun);

    std::string cause = "Ping not permitted: this user may open no ICMP socket. Either allow one "
                        "of its groups in the sysctl net.ipv4.ping_group_range, or give the "
                        "runner the capability cap_net_raw: setcap cap_net_raw+ep " +
                        platform::JoinPath(platform::ProgramFolder(), platform::ProgramFileName());
    EXPECT_THAT(LogLines(),
                ElementsAre(cause, "Test Failure (Primary Ping: 127.0.0.1 is not available"));
}

TEST_F(RunnerFlow, FindsAFolderThatAppearsWhileItWaits) {
    std::string folder = At("share/arrives later");
    FakeClock clock;
    clock.actionAt = 4;
    clock.action = [&] { std::filesystem::create_directories(folder); };
    ASSERT_TRUE(Run(clock, TestFolder, true, folder));
    EXPECT_EQ(listener_.Receive(), ReplyMessage(1, true));
    EXPECT_EQ(clock.pauses.size(), 4u); // found on the attempt right after it appeared
    EXPECT_EQ(LogLines().size(), 1u);   // only the first failure was logged
}

// The data arrives whole: outer tabs are part of a folder's name.
// With every local port held (another user may bind them all), no connect can even start, from
// 127.0.0.1 or from an address of the runner's own: the reply is tried for as long as the runner
// lives and counts once a port comes free, here after 75 seconds of the runner's clock. The
// namespace of the test's own has two local ports, both held.
TEST_F(RunnerFlow, AReplyWithoutAFreeLocalPortForMinutesStillCounts) {
    OwnNetwork network;
    LoopbackListener zelvane;
    int first = zelvane.Port() < 40000 ? 40000 : 30000;
    network.Set("ip_local_port_range", std::to_string(first) + " " + std::to_string(first + 1));
    if (!network.Made())
        GTEST_SKIP() << "needs a network namespace of the test's own (root)";
    std::vector<int> held;
    for (int port : {first, first + 1}) {
        held.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ASSERT_EQ(bind(held.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    FakeClock clock;
    constexpr int kPausesOfReply = 751; // 75 seconds and more in pauses of 100 ms
    clock.actionAt = 1 + kPausesOfReply;
    clock.stopAfter = 2 * clock.actionAt;
    clock.action = [&held] {
        for (int fd : held)
            close(fd);
    };
    frmMain form(clock);
    ASSERT_TRUE(form.Form_Load(TesterCommandLine(zelvane.Port(), 7, true, "")));
    EXPECT_EQ(zelvane.Receive(), ReplyMessage(7, true));
    ASSERT_EQ(clock.pauses.size(), clock.actionAt); // through at the first attempt after that
    EXPECT_THAT(std::vector<int>(clock.pauses.begin() + 1, clock.pauses.end()), Each(100));
}

TEST_F(RunnerFlow, ReadsTheDataWithItsOuterTabs) {
    std::string folder = At("tabbed\t"); // no blank, which would have it quoted anyway
    std::filesystem::create_directories(folder);
    FakeClock clock;
    clock.stopAfter = 3;
    ASSERT_TRUE(Run(clock, TestFolder, true, folder));
    EXPECT_EQ(listener_.Receive(), ReplyMessage(1, true));
}

// An unmounted mount point is an existing empty folder: neither the drive at it nor a share
// below it is there until the mount table shows the mount.
TEST_F(RunnerFlow, WaitsForTheMountOfAnUnmountedMountPoint) {
    std::string mountPoint = At("mnt/nas one");
    std::filesystem::create_directories(mountPoint + "/share");
    WriteFile(At("etc/fstab"), "nas:/vol " + At("mnt/nas\\040one") + " nfs defaults 0 0\n");
    std::string unmounted = "1 0 8:1 / / rw - ext4 /dev/vda rw\n";
    struct Case {
        const char* name;
        int testType;
        std::string data;
    };
    for (const Case& c : {Case{"drive", TestDrive, mountPoint},
                          Case{"share below it", TestFolder, mountPoint + "/share"}}) {
        WriteFile(At("proc/self/mountinfo"), unmounted);
        FakeClock clock;
        clock.actionAt = 3;
        clock.action = [&] {
            WriteFile(At("proc/self/mountinfo"), unmounted + "2 1 0:50 / " + At("mnt/nas\\040one") +
                                                     " rw - nfs nas:/vol rw\n");
        };
        ASSERT_TRUE(Run(clock, c.testType, true, c.data)) << c.name;
        EXPECT_EQ(listener_.Receive(), ReplyMessage(c.testType, true)) << c.name;
        EXPECT_EQ(clock.pauses.size(), 3u) << c.name; // the first pause, two failed attempts
    }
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
        const char* name;
        int testType;
        std::string data;
        bool found;
    };
    for (const Case& c : {Case{"output in other case", TestWaveOut, "desk SPEAKERS", true},
                          Case{"part of a name", TestWaveOut, "Desk", false},
                          Case{"input named for output", TestWaveOut, "Desk Microphone", false},
                          Case{"input in other case", TestWaveIn, "DESK MICROPHONE", true},
                          Case{"longer name", TestWaveIn, "Desk Speakers Extra", false}}) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        clock.stopAfter = 3;
        if (c.found) {
            ASSERT_TRUE(Run(clock, c.testType, false, c.data));
            EXPECT_EQ(listener_.Receive(), ReplyMessage(c.testType, false));
        } else {
            EXPECT_THROW(Run(clock, c.testType, false, c.data), StopRun);
        }
    }
}

// Without ALSA's library no device is found, though the configuration has it: the test goes on
// and the event log says why once. A library installed while the test waits is found.
class MissingSoundSystem : public SoundFlow {
protected:
    void SetUp() override {
        SoundFlow::SetUp();
        platform::SetAlsaLibraryFileForTests("libzelvane-no-such-sound.so.2");
    }
    void TearDown() override {
        platform::SetAlsaLibraryFileForTests("");
        SoundFlow::TearDown();
    }
};

TEST_F(MissingSoundSystem, WaitsAndSaysWhyOnceUntilTheLibraryIsThere) {
    FakeClock clock;
    clock.actionAt = 4; // the first pause, then three failed attempts
    clock.action = [] { platform::SetAlsaLibraryFileForTests(""); };
    ASSERT_TRUE(Run(clock, TestWaveOut, false, "Desk Speakers"));
    EXPECT_EQ(listener_.Receive(), ReplyMessage(TestWaveOut, false));
    EXPECT_EQ(clock.pauses.size(), 4u);
    EXPECT_THAT(LogLines(), ElementsAre("No sound device can be found: ALSA's library (package "
                                        "libasound2) cannot be loaded"));
}

} // namespace
} // namespace runner_test
