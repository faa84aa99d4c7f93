// The real runner program, as Zelvane starts it. Goals: a runner waiting for a folder that does
// not exist keeps its peak resident memory under 3.0 MB and uses at most 20 ms of CPU per
// minute; a runner whose test passes at once replies within 1.05 s of its start (1.0 s of it is
// the pause before the first check). The waiting runners run as many at once as both sequences
// have tests, and the memory that they take together is given too (the sum of their
// proportional set sizes, which share each page out among the processes that map it).
#include "shared/CSettings.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "shared/toolkit/FileTools.h"
#include "tests/support/Loopback.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWaitingTime = 20s;
constexpr int kWaitingRunners = 2 * kTestTypeCount;

pid_t Start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

void End(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The figure of the line "key: N kB" in the process's file under /proc, in megabytes.
double ProcMegabytes(pid_t pid, const char* file, const std::string& key) {
    std::ifstream lines("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(key + ":"))
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// The peak resident memory of the process (VmHWM).
double PeakResidentMegabytes(pid_t pid) {
    return ProcMegabytes(pid, "status", "VmHWM");
}

// The process's share of the memory that it maps (PSS).
double ProportionalMegabytes(pid_t pid) {
    return ProcMegabytes(pid, "smaps_rollup", "Pss");
}

// The CPU time that the process has used so far, in milliseconds (from the scheduler's
// nanosecond count, as clock ticks are too coarse for an idle process).
double CpuMilliseconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds / 1e6;
}

// The peak and the CPU time are the first waiting process's; the PSS is the total of all.
void Measure(benchmark::State& state, const std::vector<std::string>& command) {
    double peak = 0;
    double cpuPerMinute = 0;
    double pssTotal = 0;
    for (auto _ : state) {
        std::vector<pid_t> pids;
        for (int i = 0; i < kWaitingRunners; ++i)
            pids.push_back(Start(command));
        auto start = Clock::now();
        std::this_thread::sleep_for(kWaitingTime);
        double cpu = CpuMilliseconds(pids[0]);
        std::chrono::duration<double> elapsed = Clock::now() - start;
        peak = PeakResidentMegabytes(pids[0]);
        cpuPerMinute = cpu * 60.0 / elapsed.count();
        pssTotal = 0;
        for (pid_t pid : pids)
            pssTotal += ProportionalMegabytes(pid);
        for (pid_t pid : pids)
            End(pid);
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["cpu_ms_per_min"] = cpuPerMinute;
    state.counters["pss_total_MB"] = pssTotal;
}

// The runners write their first failure into the event log, as in the field.
void BM_RunnerWaitingForMissingFolder(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    FileTools::CreateFolder(CSettings().LogLocation());
    Measure(state, {RUNNER_PROGRAM, TesterCommandLine(8925, TestFolder, true, root.At("missing"))});
}
BENCHMARK(BM_RunnerWaitingForMissingFolder)->Iterations(1)->Unit(benchmark::kSecond);

// For comparison: the shell loop that does the same.
void BM_ShellLoopWaitingForMissingFolder(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    Measure(state,
            {"/bin/bash", "-c", "until [ -d \"$0\" ]; do sleep 1; done", root.At("missing")});
}
BENCHMARK(BM_ShellLoopWaitingForMissingFolder)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReplyOfATestThatPassesAtOnce(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    LoopbackListener listener;
    std::string line = TesterCommandLine(listener.Port(), TestFolder, true, "/");
    double slowest = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        pid_t pid = Start({RUNNER_PROGRAM, line});
        if (!listener.Receive())
            state.SkipWithError("no reply");
        std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        slowest = std::max(slowest, elapsed.count());
        waitpid(pid, nullptr, 0);
    }
    state.counters["slowest_s"] = slowest;
}
BENCHMARK(BM_ReplyOfATestThatPassesAtOnce)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
