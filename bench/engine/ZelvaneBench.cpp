// Zelvane with real runners, offscreen, each run in a fresh root and program folder.
// Goals: start to the first action at most 1.10 s for tests that pass at once (1.0 s of it is
// the runner's pause), the runner's reply included; resident memory
// after start-up with 14 runners testing at most 40 MB, and no CPU use while it waits.
#include "platform/Processes.h"
#include "shared/CSettings.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

} // namespace

BENCHMARK_MAIN();
