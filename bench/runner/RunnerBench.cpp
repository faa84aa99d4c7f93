// The real runner program, as Zelvane starts it. Goals: a runner waiting for a folder that does
// not exist keeps its peak resident memory under 3.0 MB and uses at most 20 ms of CPU per
// minute; a runner whose test passes at once replies within 1.05 s of its start (1.0 s of it is
// the pause before the first check); another user holding every local port towards the reply
// port delays a waiting runner's reply by less than 2 s. The waiting runners run as many at once as
// both sequences have tests, and the memory that they take together is given too (the sum of their
// proportional set sizes, which share each page out among the processes that map it).
#include "platform/SenderSocket.h"
#include "shared/CSettings.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "shared/toolkit/FileTools.h"
#include "tests/support/Loopback.h"
#include "tests/support/OwnNetwork.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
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

// Takes replies as Zelvane's listener does: a connection whose sender belongs to another user is
// closed at once, unread; one of this user's is read to its end, which is when its reply came.
class ReplyServer {
public:
    ReplyServer() : socket_(ListenOnLoopback(64)) {
        server_ = std::thread([this] { Serve(); });
    }
    ~ReplyServer() {
        stop_ = true;
        server_.join();
        close(socket_.fd);
    }
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    int Port() const { return socket_.port; }

    // When the next reply came; nothing when none came within 30 s.
    std::optional<Clock::time_point> NextReply() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, 30s, [this] { return !replies_.empty(); }))
            return std::nullopt;
        Clock::time_point reply = replies_.front();
        replies_.pop_front();
        return reply;
    }

private:
    static bool ReadToEnd(int fd) {
        char buffer[256];
        for (pollfd wait{fd, POLLIN, 0}; poll(&wait, 1, 5000) > 0;)
            if (read(fd, buffer, sizeof buffer) <= 0)
                return true;
        return false;
    }
    void Serve() {
        platform::SenderLookup lookup;
        while (!stop_) {
            pollfd waiting{socket_.fd, POLLIN, 0};
            int fd = poll(&waiting, 1, 100) > 0
                         ? accept4(socket_.fd, nullptr, nullptr, SOCK_CLOEXEC)
                         : -1;
            if (fd < 0)
                continue;
            std::optional<platform::SenderSocket> sender = lookup.SenderOf(fd);
            if (sender && sender->OwnUser && ReadToEnd(fd)) {
                std::lock_guard lock(mutex_);
                replies_.push_back(Clock::now());
                arrived_.notify_all();
            }
            close(fd);
        }
    }

    LoopbackSocket socket_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Clock::time_point> replies_;
    std::thread server_;
};

// The reply time of a runner whose wait test of 3 s passes (due 4 s after its start, with the
// pause before its first check), with every local port towards the reply port held by another
// user (1), against none held (0). Goal: held ports delay it by less than 2 s. In a network
// namespace of its own with 1000 local ports (needs root).
void BM_WaitingRunnersReplyWithEveryPortHeld(benchmark::State& state) {
    OwnNetwork network;
    network.Set("ip_local_port_range", "40000 40999");
    if (!network.Made()) {
        state.SkipWithError("needs root, for a network namespace of its own");
        return;
    }
    ScopedRoot root("zelvane-bench");
    ReplyServer server;
    pid_t holder = state.range(0) ? HoldEveryPortTowards(server.Port(), 65534) : 0;
    if (state.range(0) && holder == 0)
        state.SkipWithError("the local ports could not be taken");
    std::string line = TesterCommandLine(server.Port(), TestWait, true, "3");
    double slowest = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        pid_t pid = Start({RUNNER_PROGRAM, line});
        std::optional<Clock::time_point> reply = server.NextReply();
        if (!reply)
            state.SkipWithError("no reply");
        std::chrono::duration<double> elapsed = reply.value_or(Clock::now()) - start;
        state.SetIterationTime(elapsed.count());
        slowest = std::max(slowest, elapsed.count());
        End(pid);
    }
    if (holder)
        End(holder);
    state.counters["slowest_s"] = slowest;
}
BENCHMARK(BM_WaitingRunnersReplyWithEveryPortHeld)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
