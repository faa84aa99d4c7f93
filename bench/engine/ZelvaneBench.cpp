// Zelvane with real runners, offscreen, each run in a fresh root and program folder.
// Goals: start to the first action at most 1.10 s for tests that pass at once (1.0 s of it is
// the runner's pause), the runner's reply included; resident memory
// after start-up with 14 runners testing at most 40 MB, and no CPU use while it waits; a
// connection from another user costs Zelvane at most 100 us of CPU, however many sockets the
// machine has open.
#include "platform/Processes.h"
#include "shared/CSettings.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A program folder and root of its own, the settings, and the running Zelvane.
class Installation {
public:
    Installation() {
        folder_.ExportAsRoot("root");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::filesystem::create_directories(At("prog"));
        for (const char* program : {ZELVANE_PROGRAM, RUNNER_PROGRAM})
            std::filesystem::copy(program, At("prog"));
        settings = std::make_unique<CSettings>();
    }
    ~Installation() {
        if (pid_ != 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    std::string At(const std::string& relative) const { return folder_.At(relative); }

    // The first action creates the file "started" as soon as it runs.
    void AddStartMarker() {
        settings->ActionCount(true, 1);
        settings->ActionName(true, 1, "Marker");
        settings->ActionData(true, 1, START_MARKER);
        settings->ActionCommandLine(true, 1, At("started"));
    }
    void Start() { pid_ = platform::StartProcess(At("prog/Zelvane"), {}); }
    pid_t Pid() const { return pid_; }
    bool Started() const { return std::filesystem::exists(At("started")); }

    std::unique_ptr<CSettings> settings;

private:
    TempFolder folder_{"zelvane-bench"};
    pid_t pid_ = 0;
};

// Polls the condition every step, for at most 30 s.
bool PollUntil(const std::function<bool()>& condition, std::chrono::microseconds step) {
    return WaitUntil(condition, std::chrono::seconds(30),
                     [step] { std::this_thread::sleep_for(step); });
}

int ListeningPort(pid_t pid) {
    // The event log names no port: the runners' command lines do.
    int port = 0;
    PollUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
                size_t at = cmdline.find("ReplyPort=");
                std::error_code error;
                auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
                if (at != std::string::npos && !error &&
                    exe.parent_path() ==
                        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe")
                            .parent_path())
                    port = std::stoi(cmdline.substr(at + 10));
            }
            return port != 0;
        },
        std::chrono::milliseconds(5));
    return port;
}

// The first action waits for one test that passes at once, tested by the real runner, whose
// reply starts it: a folder that exists (type 1) or a wait of 0 seconds (type 3).
void BM_StartToFirstAction(benchmark::State& state) {
    int type = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Installation zelvane;
        std::filesystem::create_directories(zelvane.At("share"));
        zelvane.settings->TestEnabled(true, type, true);
        zelvane.settings->TestData(true, type, type == 1 ? zelvane.At("share") : "0");
        zelvane.AddStartMarker();
        auto started = Clock::now();
        zelvane.Start();
        if (!PollUntil([&] { return zelvane.Started(); }, std::chrono::microseconds(200)))
            state.SkipWithError("the action did not start");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
}
BENCHMARK(BM_StartToFirstAction)
    ->ArgName("test_type")
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

long StatusValue(pid_t pid, const std::string& name) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
    return 0;
}

// User and system CPU time of the process, in clock ticks.
long CpuTicks(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i >= 14)
            ticks += std::stol(field);
    return ticks;
}

void BM_MemoryAndIdleCpuWith14Runners(benchmark::State& state) {
    for (auto _ : state) {
        Installation zelvane;
        CSettings& settings = *zelvane.settings;
        settings.UseAlternateSequence(true);
        settings.AlternateSequenceDelay(3600);
        // Tests that never pass: an address that cannot be looked up, missing folders, a long
        // wait, devices that do not exist, an SQL Server without a configured connection.
        std::string missing = zelvane.At("missing");
        const std::string data[] = {"a..b", missing, missing, "100000", "none", "none", ""};
        for (bool primary : {true, false})
            for (int type = 0; type < 7; ++type) {
                settings.TestEnabled(primary, type, true);
                settings.TestData(primary, type, data[type]);
            }
        zelvane.Start();
        ListeningPort(zelvane.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(3));
        long before = CpuTicks(zelvane.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(5));
        state.counters["idle_cpu_ms_per_s"] =
            static_cast<double>(CpuTicks(zelvane.Pid()) - before) * 1000.0 /
            static_cast<double>(sysconf(_SC_CLK_TCK)) / 5.0;
        state.counters["rss_MB"] = static_cast<double>(StatusValue(zelvane.Pid(), "VmRSS")) / 1024;
    }
}
BENCHMARK(BM_MemoryAndIdleCpuWith14Runners)->Iterations(1)->Unit(benchmark::kMillisecond);

// The CPU time that the process has used so far, in microseconds (the scheduler's count).
double CpuMicroseconds(pid_t pid) {
    return std::stod(ReadFile("/proc/" + std::to_string(pid) + "/schedstat")) / 1000.0;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Connected loopback pairs, two sockets each, open for as long as the object lives.
class OpenSockets {
public:
    explicit OpenSockets(int pairs) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t size = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        listen(listener, 4096);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        for (int i = 0; i < pairs; ++i) {
            int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0)
                break;
            fds_.push_back(client);
            fds_.push_back(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        }
        close(listener);
    }
    ~OpenSockets() {
        for (int fd : fds_)
            close(fd);
    }
    size_t Count() const { return fds_.size(); }

private:
    std::vector<int> fds_;
};

// Connects to the port the number of times, one connection after the other, each closed at
// once, as the user nobody; false when that user cannot be taken (not root).
bool ConnectAsAnotherUser(int port, int connections) {
    pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        sockaddr_in address = Loopback(port);
        for (int i = 0; i < connections; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            close(fd);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a connection from another user costs Zelvane, with 10,000 sockets open on the machine
// and a test waiting for its runner's reply.
void BM_ConnectionFromAnotherUser(benchmark::State& state) {
    constexpr int kConnections = 2000;
    for (auto _ : state) {
        Installation zelvane;
        zelvane.settings->TestEnabled(true, 1, true);
        zelvane.settings->TestData(true, 1, zelvane.At("missing"));
        OpenSockets sockets(5000);
        zelvane.Start();
        int port = ListeningPort(zelvane.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double before = CpuMicroseconds(zelvane.Pid());
        if (!ConnectAsAnotherUser(port, kConnections)) {
            state.SkipWithError("connections from another user need root");
            return;
        }
        // The last connections may still wait in the listener's queue.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["cpu_us_per_connection"] =
            (CpuMicroseconds(zelvane.Pid()) - before) / kConnections;
        state.counters["sockets_open"] = static_cast<double>(sockets.Count());
    }
}
BENCHMARK(BM_ConnectionFromAnotherUser)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
