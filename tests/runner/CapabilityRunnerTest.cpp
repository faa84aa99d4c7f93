// The runner as installed: a copy whose program file has the capability to ping, run by an
// ordinary user.
#include "RunnerFixture.h"
#include "platform/Processes.h"
#include "tests/support/OwnNetwork.h"

#include <dirent.h>
#include <sys/stat.h>

namespace runner_test {
namespace {

constexpr const char* kNoCapabilities = "0000000000000000";

// The value of a field ("CapEff") of the process's status; empty when it cannot be read.
std::string StatusField(const std::string& status, const std::string& name) {
    size_t at = status.find("\n" + name + ":\t");
    if (at == std::string::npos)
        return "";
    at += name.size() + 3;
    return status.substr(at, status.find('\n', at) - at);
}

class CapabilityRunner : public RunnerFixture {
protected:
    void SetUp() override {
        RunnerFixture::SetUp();
        std::string setcap = platform::FindProgram("setcap");
        if (geteuid() != 0 || setcap.empty() ||
            StatusField(ReadFile("/proc/self/status"), "NoNewPrivs") != "0")
            GTEST_SKIP() << "needs root, setcap and a process that may gain capabilities";
        chmod(root_.Path().c_str(), 0755);
        std::filesystem::create_directories(At("nobody"));
        std::filesystem::copy(RUNNER_PROGRAM, Runner());
        std::filesystem::copy(CAPABILITY_PROBE, Probe());
        // Owners first: a change of owner takes a file's capabilities away.
        for (const std::string& path : {At("nobody"), Runner(), Probe(), LogFolder()})
            ASSERT_EQ(chown(path.c_str(), kMember, kMember), 0) << path;
        pid_t capability = platform::StartProcess(setcap, {"cap_net_raw+ep", Runner()});
        int status = -1;
        ASSERT_EQ(waitpid(capability, &status, 0), capability);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            GTEST_SKIP() << "the file system cannot hold the capability";
    }

    std::string Runner() const { return At("nobody/ovZelvaneTester"); }
    std::string Probe() const { return At("nobody/probe.so"); }
    std::string Record() const { return At("nobody/record.txt"); }

    RunnerProcess StartAsNobody(int replyPort, int testType, const std::string& data) {
        return StartRunner(TesterCommandLine(replyPort, testType, true, data), Runner(),
                           {"--reuid=" + std::to_string(kMember),
                            "--regid=" + std::to_string(kMember), "--clear-groups"});
    }
};

// What the caller names for the runner to load (the SQL Server client; a hook of ALSA's
// configuration, for a sound test) runs with the caller's own rights only.
TEST_F(CapabilityRunner, LoadsWhatItsCallerNamesWithoutTheCapability) {
    ScopedEnvironment record("CAPABILITY_RECORD", Record());
    WriteFile(At("nobody/asound.conf"), "@hooks [ { func probe } ]\nhook_func.probe { lib \"" +
                                            Probe() + "\" func \"none\" }\n");
    struct Case {
        const char* name;
        int testType;
        const char* variable;
        std::string value;
    };
    for (const Case& c :
         {Case{"SQL Server client", TestSqlServer, "ZELVANE_SQL_CLIENT_LIBRARY", Probe()},
          Case{"ALSA's configuration", TestWaveOut, "ALSA_CONFIG_PATH",
               At("nobody/asound.conf")}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Record());
        ScopedEnvironment named(c.variable, c.value);
        RunnerProcess runner = StartAsNobody(listener_.Port(), c.testType, "No Such Thing");
        ASSERT_TRUE(
            WaitUntil([this] { return ReadFile(Record()).find('\n') != std::string::npos; }));
        EXPECT_EQ(ReadFile(Record()).substr(0, ReadFile(Record()).find('\n')),
                  std::string("CapEff:\t") + kNoCapabilities);
    }
}

// Where the user may open no ICMP datagram socket, the raw socket that the runner opened with
// the capability pings, though the runner has given the capability up. In a network of the
// test's own, which answers no ping until the test lets it.
TEST_F(CapabilityRunner, PingsWithTheSocketItOpenedBeforeGivingTheCapabilityUp) {
    OwnNetwork network;
    network.Set("ping_group_range", "1 0");
    network.Set("icmp_echo_ignore_all", "1");
    if (!network.Made())
        GTEST_SKIP() << "needs a network namespace of its own";
    LoopbackListener listener;
    RunnerProcess runner = StartAsNobody(listener.Port(), TestPing, "127.0.0.1");
    ASSERT_TRUE(WaitUntil([this] { return !LogLines().empty(); })); // its first ping failed
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"Test Failure (Primary Ping: 127.0.0.1 is not available"});
    std::string status = ReadFile("/proc/" + std::to_string(runner.Pid()) + "/status");
    for (const char* set : {"CapEff", "CapPrm", "CapInh", "CapAmb"})
        EXPECT_EQ(StatusField(status, set), kNoCapabilities) << set;
    // Nor may another process of its user take the raw socket from it meanwhile.
    std::string descriptors = "/proc/" + std::to_string(runner.Pid()) + "/fd";
    EXPECT_FALSE(InChild([&] {
        DIR* folder = BecomeNobody() ? opendir(descriptors.c_str()) : nullptr;
        return folder && closedir(folder) == 0;
    }));

    network.Set("icmp_echo_ignore_all", "0");
    EXPECT_EQ(listener.Receive(), ReplyMessage(TestPing, true));
    auto ended = runner.WaitForEnd();
    EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
}

} // namespace
} // namespace runner_test
