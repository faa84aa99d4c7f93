// What the runner tests share: a fresh root with the log folder, no display (message boxes go to
// standard error), a loopback listener in the place of Zelvane's, and a way to start the real
// runner program and wait for it.
#pragma once

#include "shared/ReplyMessage.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "tests/support/Loopback.h"
#include "tests/support/RootFixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace runner_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The runner program, started with one command-line text, through setpriv when it is given its
// arguments (another user); standard error goes to a file.
class RunnerProcess {
public:
    RunnerProcess(const std::string& program, const std::string& commandLine,
                  const std::string& errorFile, std::vector<std::string> setpriv = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> arguments = {program, commandLine};
        if (!setpriv.empty()) {
            arguments.insert(arguments.begin(), setpriv.begin(), setpriv.end());
            arguments.insert(arguments.begin(), "setpriv");
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            ADD_FAILURE() << "cannot start " << program;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunnerProcess() {
        if (pid_ > 0 && !status_) { // never 0: that would end this program's own group
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }

    // True when the runner has a file mapped whose path holds the name ("libasound.so").
    bool Maps(const std::string& name) const {
        return ReadFile("/proc/" + std::to_string(pid_) + "/maps").find(name) != std::string::npos;
    }

    // The wait status once the runner has ended, nothing while it still runs after the bound.
    std::optional<int> WaitForEnd(std::chrono::milliseconds bound = 30s) {
        for (auto deadline = Clock::now() + bound; pid_ > 0 && !status_;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else if (Clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_;
    }

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

class RunnerFixture : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::filesystem::create_directories(LogFolder());
    }

    std::string ErrorFile() const { return At("stderr.txt"); }

    RunnerProcess StartRunner(const std::string& commandLine,
                              const std::string& program = RUNNER_PROGRAM,
                              const std::vector<std::string>& setpriv = {}) {
        return RunnerProcess(program, commandLine, ErrorFile(), setpriv);
    }

    LoopbackListener listener_;
};

} // namespace runner_test
