// A fresh root with a settings object, and the ways the tests fill in the sequences. Opening
// with the desktop reaches the fake opener of the root, and every process still running a
// program of the root when the test ends (an action's script, a runner) is ended with it.
#pragma once

#include "platform/Processes.h"
#include "shared/CSettings.h"
#include "tests/support/RootFixture.h"

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

// The processes other than this one whose command line names a file in the folder.
inline std::vector<pid_t> ProcessesUsing(const std::string& folder) {
    std::vector<pid_t> pids;
    std::string prefix = folder + "/";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(name) == getpid())
            continue;
        std::istringstream arguments(ReadFile(entry.path() / "cmdline"));
        for (std::string argument; std::getline(arguments, argument, '\0');)
            if (argument.starts_with(prefix) && platform::ProcessExists(std::stoi(name))) {
                pids.push_back(std::stoi(name));
                break;
            }
    }
    return pids;
}

class SettingsFixture : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        FakeDesktopOpener();
        settings_ = std::make_unique<CSettings>();
    }
    void TearDown() override {
        for (pid_t pid : ProcessesUsing(root_.Path()))
            kill(pid, SIGKILL);
        EXPECT_TRUE(WaitUntil([this] { return ProcessesUsing(root_.Path()).empty(); }));
    }

    void AddAction(bool primary, const std::string& name, const std::string& program,
                   const std::string& commandLine = "", bool waitFor = false) {
        int n = settings_->ActionCount(primary) + 1;
        settings_->ActionCount(primary, n);
        settings_->ActionName(primary, n, name);
        settings_->ActionData(primary, n, program);
        settings_->ActionCommandLine(primary, n, commandLine);
        settings_->ActionWaitFor(primary, n, waitFor);
    }
    void EnableTest(bool primary, int type, const std::string& data) {
        settings_->TestEnabled(primary, type, true);
        settings_->TestData(primary, type, data);
    }

    std::unique_ptr<CSettings> settings_;
};
