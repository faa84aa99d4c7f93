// A fresh folder for each test, with ZELVANE_ROOT pointing below it, and the readers of the
// files that Zelvane writes there.
#pragma once

#include "shared/EventLog.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// Polls the condition (every 20 ms, running idle while it waits) until it holds or the time is
// up; the bound is generous for a loaded machine.
inline bool WaitUntil(
    const std::function<bool()>& condition,
    std::chrono::milliseconds bound = std::chrono::seconds(30),
    const std::function<void()>& idle = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        idle();
    }
    return true;
}

class TempRoot : public ::testing::Test {
protected:
    void SetUp() override { base_.ExportAsRoot("root"); }

    std::string At(const std::string& relative) const { return base_.At(relative); }
    std::string LogFile() const {
        return At("root/var/lib/Orvanta/Zelvane v1/Logs/") + TodayText() + ".log";
    }

    // The lines of a CR LF file, without the time stamp and TAB of event-log lines.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = text.substr(start, end - start);
            size_t tab = line.find('\t');
            lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return lines;
    }
    std::vector<std::string> LogLines() const { return Lines(ReadFile(LogFile())); }
    int CountLogLines(const std::string& line) const {
        auto lines = LogLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // A shell script that appends its name and each argument on a line of their own to
    // record.txt, then runs the extra commands.
    std::string Script(const std::string& name, const std::string& extra = "") {
        std::string path = At("scripts/" + name);
        WriteFile(
            path,
            "#!/bin/sh\n{ echo \"start $(basename \"$0\")\"; for a in \"$@\"; do echo \"arg $a\"; "
            "done; } >> '" +
                At("record.txt") + "'\n" + extra);
        chmod(path.c_str(), 0755);
        return path;
    }
    // The record once it holds the number of lines (actions that are not waited for may still
    // be starting when their sequence has finished).
    std::vector<std::string> RecordOf(size_t lines) const {
        WaitUntil([&] { return Record().size() >= lines; });
        return Record();
    }
    std::vector<std::string> Record() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(At("record.txt")));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempFolder base_{"zelvane-engine"};
};
