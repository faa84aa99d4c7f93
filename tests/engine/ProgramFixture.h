// The real Zelvane with real runners: each test copies the programs into a program folder of
// its own (ending runners by program file must not reach another test's runners), runs them
// there offscreen on its own root, and finds the port its Zelvane took. The runners go with the
// root's other processes when the test ends.
#pragma once

#include "SettingsFixture.h"
#include "platform/Processes.h"
#include "tests/support/Loopback.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

class ProgramFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::filesystem::create_directories(At("prog"));
        for (const char* program : {ZELVANE_PROGRAM, RUNNER_PROGRAM})
            std::filesystem::copy(program, At("prog"));
    }
    void TearDown() override {
        for (pid_t pid : started_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        SettingsFixture::TearDown();
    }

    // Started as this process's user, or through setpriv with its arguments (another user).
    pid_t Start(std::vector<std::string> setpriv = {}) {
        std::vector<std::string> arguments = {"/DEBUG=MAX"};
        pid_t pid = 0;
        if (setpriv.empty()) {
            pid = platform::StartProcess(At("prog/Zelvane"), arguments);
        } else {
            setpriv.insert(setpriv.end(), {"--", At("prog/Zelvane")});
            setpriv.insert(setpriv.end(), arguments.begin(), arguments.end());
            pid = platform::StartProcess("setpriv", setpriv);
        }
        EXPECT_NE(pid, 0);
        if (pid != 0) // a refused start has no process to end (0 would be our own group)
            started_.insert(pid);
        return pid;
    }
    // Started with its standard error going to the file.
    pid_t StartWithErrorsTo(const std::string& file, const std::vector<std::string>& setpriv = {}) {
        int saved = dup(STDERR_FILENO);
        int errors = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(errors, STDERR_FILENO);
        pid_t pid = Start(setpriv);
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(errors);
        return pid;
    }
    // Ends the program as the desktop session does; true when it ended with status 0.
    bool Stop(pid_t pid) {
        if (pid == 0)
            return false;
        kill(pid, SIGTERM);
        return WaitForExit(pid);
    }
    bool WaitForExit(pid_t pid) {
        if (pid == 0)
            return false;
        int status = -1;
        bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (ended)
            started_.erase(pid);
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool WaitForLine(const std::string& line, int count = 1) {
        return WaitUntil([&] { return CountLogLines(line) >= count; });
    }

    // The runners started from the test's program folder, with their command lines.
    std::vector<std::pair<pid_t, std::string>> RunnerCommandLines() const {
        std::vector<std::pair<pid_t, std::string>> runners;
        std::string runner = At("prog/ovZelvaneTester");
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code error;
            std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos ||
                std::filesystem::read_symlink(entry.path() / "exe", error) != runner || error)
                continue;
            std::string arguments = ReadFile(entry.path() / "cmdline");
            std::replace(arguments.begin(), arguments.end(), '\0', '\n');
            if (platform::ProcessExists(std::stoi(name)))
                runners.emplace_back(std::stoi(name), arguments);
        }
        return runners;
    }
    std::vector<pid_t> Runners() const {
        std::vector<pid_t> pids;
        for (const auto& runner : RunnerCommandLines())
            pids.push_back(runner.first);
        return pids;
    }

    // The loopback socket on which the process listens: its port (0 when none) and the number of
    // connections waiting in its queue to be accepted.
    struct ListenState {
        int port = 0;
        int waiting = 0;
    };
    static ListenState Listening(pid_t pid) {
        std::set<std::string> sockets;
        std::error_code error;
        for (const auto& fd :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (target.starts_with("socket:["))
                sockets.insert(target.substr(8, target.size() - 9));
        }
        std::istringstream table(ReadFile("/proc/net/tcp"));
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (state == "0A" && local.starts_with("0100007F:") && sockets.count(inode))
                return {std::stoi(local.substr(9), nullptr, 16),
                        std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16)};
        }
        return {};
    }
    static int ListeningPort(pid_t pid) { return Listening(pid).port; }
    int WaitForPort(pid_t pid) {
        int port = 0;
        WaitUntil([&] { return (port = ListeningPort(pid)) != 0; });
        return port;
    }

    // Sends the bytes to 127.0.0.1:port on a connection of their own.
    static void Send(int port, const std::string& bytes) {
        ASSERT_TRUE(SendOnLoopback(port, bytes)) << "port " << port;
    }

    std::set<pid_t> started_;
};
