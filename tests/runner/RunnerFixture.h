// What the runner tests share: a fresh root with the log folder, no display (message boxes go to
// standard error), a loopback listener in the place of Zelvane's, and a way to start the real
// runner program and wait for it.
#pragma once

#include "shared/modZelvane.h"
#include "shared/toolkit/CoreTools.h"
#include "tests/shared/RootFixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace runner_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A listener on 127.0.0.1 with a port of its own.
class ReplyListener {
public:
    ReplyListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no loopback listener";
        port_ = ntohs(address.sin_port);
    }
    ~ReplyListener() { close(fd_); }

    int Port() const { return port_; }

    // Everything that the next connection sends until it closes; nothing when no connection
    // comes within the bound.
    std::optional<std::string> Receive(std::chrono::milliseconds bound = 30s) {
        pollfd wait{fd_, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(bound.count())) <= 0)
            return std::nullopt;
        int connection = accept(fd_, nullptr, nullptr);
        std::string message;
        char buffer[256];
        ssize_t n;
        pollfd data{connection, POLLIN, 0};
        while (poll(&data, 1, 30000) > 0 && (n = read(connection, buffer, sizeof buffer)) > 0)
            message.append(buffer, static_cast<size_t>(n));
        close(connection);
        return message;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The runner program, started with one command-line text; standard error goes to a file.
class RunnerProcess {
public:
    RunnerProcess(const std::string& program, const std::string& commandLine,
                  const std::string& errorFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv{const_cast<char*>(program.c_str()),
                                const_cast<char*>(commandLine.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            ADD_FAILURE() << "cannot start " << program;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunnerProcess() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }

    // The wait status once the runner has ended, nothing while it still runs after the bound.
    std::optional<int> WaitForEnd(std::chrono::milliseconds bound = 30s) {
        for (auto deadline = Clock::now() + bound; !status_;) {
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

    std::string LogFolder() const { return At("var/lib/Orvanta/Zelvane v1/Logs"); }
    std::string ErrorFile() const { return At("stderr.txt"); }

    // Every line of the event log (of every day the test has run on).
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const auto& file : std::filesystem::directory_iterator(LogFolder())) {
            std::istringstream text(Read(file.path()));
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
        }
        return lines;
    }

    RunnerProcess StartRunner(const std::string& commandLine,
                              const std::string& program = RUNNER_PROGRAM) {
        return RunnerProcess(program, commandLine, ErrorFile());
    }

    // The runner's command line as Zelvane writes it (a value with blanks in double quotes).
    static std::string CommandLine(int port, int testType, const std::string& primary,
                                   const std::string& data) {
        std::string line;
        for (auto [key, value] :
             {std::pair<const char*, std::string>{"ReplyPort", std::to_string(port)},
              {"TestType", std::to_string(testType)},
              {"Primary", primary},
              {"Data", data}})
            line = CoreTools::AddArgument(line, key, value, "=", false, " ");
        return line;
    }

    ReplyListener listener_;
};

inline std::string Reply(const std::string& type, char sequence) {
    return std::string("SUCCESS\x17") + type + '\x17' + sequence;
}

} // namespace runner_test
