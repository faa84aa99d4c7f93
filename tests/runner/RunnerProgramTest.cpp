// The real program ovZelvaneTester, started as Zelvane starts it.
#include "RunnerFixture.h"
#include "tests/support/OwnNetwork.h"

#include <gmock/gmock.h>
#include <sstream>

namespace runner_test {
namespace {

class RunnerProgram : public RunnerFixture {
protected:
    // Runs the runner to its end and returns what it replied (nothing when it did not).
    std::optional<std::string> RunToReply(const std::string& commandLine) {
        RunnerProcess runner = StartRunner(commandLine);
        auto reply = listener_.Receive();
        auto status = runner.WaitForEnd();
        EXPECT_TRUE(status && WIFEXITED(*status)) << commandLine;
        return reply;
    }
};

TEST_F(RunnerProgram, RepliesForEachTypeAndSequence) {
    struct Case {
        const char* name;
        int testType;
        bool primary;
        std::string data;
    };
    for (const Case& c :
         {Case{"unknown type", 7, true, ""}, Case{"negative type", -1, false, ""},
          Case{"folder", TestFolder, true, root_.Path()}, Case{"drive", TestDrive, false, "/"},
          Case{"ping", TestPing, true, "127.0.0.1"}}) {
        EXPECT_EQ(RunToReply(TesterCommandLine(listener_.Port(), c.testType, c.primary, c.data)),
                  ReplyMessage(c.testType, c.primary))
            << c.name;
    }
}

// Only the number 1 makes a primary test.
TEST_F(RunnerProgram, ReadsThePrimaryItem) {
    std::string port = "ReplyPort=" + std::to_string(listener_.Port()) + " TestType=7";
    struct Case {
        const char* name;
        std::string items;
        bool primary;
    };
    for (const Case& c :
         {Case{"one", " Primary=1", true}, Case{"zero", " Primary=0", false},
          Case{"two", " Primary=2", false}, Case{"empty", " Primary=", false},
          Case{"missing", "", false}, Case{"1.0 in other case", " primary=1.0", true}})
        EXPECT_EQ(RunToReply(port + c.items), ReplyMessage(7, c.primary)) << c.name;
}

// A folder path with blanks reaches the runner quoted, as Zelvane writes it.
TEST_F(RunnerProgram, FindsAFolderThatAppearsWhileItWaits) {
    std::string folder = At("a share/that arrives");
    RunnerProcess runner =
        StartRunner(TesterCommandLine(listener_.Port(), TestFolder, true, folder));
    EXPECT_EQ(listener_.Receive(2500ms), std::nullopt);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(listener_.Receive(), ReplyMessage(1, true));
    EXPECT_TRUE(runner.WaitForEnd());
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Test Failure (Primary Folder Check: " + folder + " is not available");
}

TEST_F(RunnerProgram, WaitsTheGivenSeconds) {
    auto start = Clock::now();
    RunnerProcess runner = StartRunner(TesterCommandLine(listener_.Port(), TestWait, false, "2"));
    EXPECT_EQ(listener_.Receive(), ReplyMessage(3, false));
    // The first pause of one second, then between 2 and 3 seconds of waiting.
    EXPECT_GE(Clock::now() - start, 3s);
    EXPECT_LT(Clock::now() - start, 10s);
}

TEST_F(RunnerProgram, FindsASoundDeviceAddedWhileItWaits) {
    std::string config = At("asound.conf");
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    auto device = [](const std::string& name, const std::string& description) {
        return "pcm." + name + " { type null\n hint { show on description \"" + description +
               "\" } }\n";
    };
    WriteFile(config, device("speakers", "Desk Speakers"));
    RunnerProcess runner =
        StartRunner(TesterCommandLine(listener_.Port(), TestWaveOut, true, "usb headset"));
    EXPECT_EQ(listener_.Receive(2500ms), std::nullopt);
    std::ofstream(config, std::ios::app) << device("headset", "USB Headset");
    EXPECT_EQ(listener_.Receive(), ReplyMessage(4, true));
    EXPECT_TRUE(runner.WaitForEnd());
    EXPECT_TRUE(LogLines().empty());
}

// ALSA's library is mapped only by a runner that looks for a sound device.
TEST_F(RunnerProgram, OnlyASoundTestMapsTheSoundSystem) {
    setenv("ALSA_CONFIG_PATH", At("asound.conf").c_str(), 1);
    WriteFile(At("asound.conf"), "pcm.speakers { type null }\n");
    RunnerProcess folder =
        StartRunner(TesterCommandLine(listener_.Port(), TestFolder, true, At("missing")));
    ASSERT_TRUE(WaitUntil([this] { return !LogLines().empty(); })); // its first attempt failed
    EXPECT_FALSE(folder.Maps("libasound.so"));

    RunnerProcess sound =
        StartRunner(TesterCommandLine(listener_.Port(), TestWaveOut, true, "No Such Device"));
    EXPECT_TRUE(WaitUntil([&sound] { return sound.Maps("libasound.so"); }));
}

// Without a usable reply port the runner says so and ends: no test, no reply, no log line.
TEST_F(RunnerProgram, EndsWithAMessageWithoutAUsableReplyPort) {
    struct Case {
        const char* name;
        std::string commandLine;
        std::string message;
    };
    for (const Case& c :
         {Case{"no port", "TestType=1 Primary=1 Data=/", "No TCP Reply Port Specified!"},
          Case{"port 0", "ReplyPort=0 TestType=7", "No TCP Reply Port Specified!"},
          Case{"port not a number", "ReplyPort=port TestType=7", "No TCP Reply Port Specified!"},
          Case{"port too large", "ReplyPort=4294967296 TestType=7",
               "Invalid TCP Reply Port: 4294967296"},
          Case{"port infinite", "ReplyPort=1e999 TestType=7", "Invalid TCP Reply Port: 1e999"},
          Case{"type too large",
               "ReplyPort=" + std::to_string(listener_.Port()) + " TestType=99999999999",
               "Invalid Test Type: 99999999999"}}) {
        SCOPED_TRACE(c.name);
        RunnerProcess runner = StartRunner(c.commandLine);
        auto status = runner.WaitForEnd();
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(ReadFile(ErrorFile()), c.message + "\n");
        EXPECT_EQ(listener_.Receive(0ms), std::nullopt);
    }
    EXPECT_TRUE(LogLines().empty());
}

// A reply to a port that cannot be had ends the runner without a word: it never reports a
// failure.
TEST_F(RunnerProgram, EndsQuietlyWithAReplyPortThatCannotBe) {
    for (int replyPort : {70000, -5}) {
        RunnerProcess runner = StartRunner(TesterCommandLine(replyPort, 7, true, ""));
        auto status = runner.WaitForEnd();
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_NE(WEXITSTATUS(*status), 0);
        EXPECT_EQ(ReadFile(ErrorFile()), "");
    }
}

// The connects that failed in the calling thread's network namespace (refused, say), from the
// kernel's counters.
long FailedConnects() {
    std::istringstream table(ReadFile("/proc/thread-self/net/snmp"));
    std::string names, values;
    while (std::getline(table, names) && std::getline(table, values))
        if (names.starts_with("Tcp:")) {
            std::istringstream name(names), value(values);
            for (std::string n, v; name >> n && value >> v;)
                if (n == "AttemptFails")
                    return std::stol(v);
        }
    return -1;
}

// A reply that is refused (Zelvane does not listen yet, say) is tried again, and gets through
// once Zelvane listens. In a network namespace of the test's own, a failed connect is the
// runner's: the port listens only once the runner has been refused.
TEST_F(RunnerProgram, TriesARefusedReplyAgain) {
    OwnNetwork network;
    if (!network.Made())
        GTEST_SKIP() << "needs a network namespace of the test's own (root)";
    // A port of our own that takes no connections until it listens.
    int later = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(later, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(getsockname(later, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(FailedConnects(), 0);
    RunnerProcess runner = StartRunner(TesterCommandLine(ntohs(address.sin_port), 7, true, ""));
    ASSERT_TRUE(WaitUntil([] { return FailedConnects() > 0; }));
    ASSERT_EQ(listen(later, 8), 0);

    pollfd waiting{later, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 30000), 1);
    int connection = accept4(later, nullptr, nullptr, SOCK_CLOEXEC);
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = read(connection, buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<size_t>(n));
    close(connection);
    close(later);
    EXPECT_EQ(reply, ReplyMessage(7, true));
    auto status = runner.WaitForEnd();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(RunnerProgram, EndsAtOnceOnSigterm) {
    for (auto age : {0ms, 1500ms}) { // in the first pause, and testing
        RunnerProcess runner =
            StartRunner(TesterCommandLine(listener_.Port(), TestFolder, true, At("never")));
        std::this_thread::sleep_for(age);
        ASSERT_GT(runner.Pid(), 0);
        kill(runner.Pid(), SIGTERM);
        auto status = runner.WaitForEnd();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    }
    EXPECT_EQ(listener_.Receive(0ms), std::nullopt);
}

} // namespace
} // namespace runner_test
