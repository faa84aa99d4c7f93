// A fresh ZELVANE_ROOT for every test, removed afterwards, and the readers of what the system
// writes there: the settings file, the event log, and the record of the test's own scripts. The
// debug trace starts off, as in a program that has just started: a level and folder that an
// earlier test set would write into that test's root, gone by now.
#pragma once

#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DateTools.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class RootFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_.ExportAsRoot();
        CoreTools::SetDebugLevel(0);
        CoreTools::SetDebugPath("");
    }

    std::string At(const std::string& relative) const { return root_.At(relative); }
    std::string SettingsFile() const { return At("var/lib/Orvanta/Zelvane v1/Settings.ini"); }
    std::string LogFolder() const { return At("var/lib/Orvanta/Zelvane v1/Logs"); }
    std::string LogFile() const { return LogFolder() + "/" + DateTools::TodayText() + ".log"; }

    // The lines of a CR LF text, without the time stamp and TAB of event-log lines.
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
    // The event log's lines of every day the test has run on, oldest first.
    std::vector<std::string> LogLines() const {
        std::set<std::string> files;
        std::error_code error;
        for (const auto& file : std::filesystem::directory_iterator(LogFolder(), error))
            files.insert(file.path().string());
        std::string text;
        for (const std::string& file : files)
            text += ReadFile(file);
        return Lines(text);
    }
    int CountLogLines(const std::string& line) const {
        auto lines = LogLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // How often the part stands in the text, overlapping places counted.
    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // A shell script that appends its name and each argument on a line of their own to
    // record.txt, then runs the extra commands.
    std::string Script(const std::string& name, const std::string& extra = "") const {
        std::string path = At("scripts/" + name);
        WriteFile(
            path,
            "#!/bin/sh\n{ echo \"start $(basename \"$0\")\"; for a in \"$@\"; do echo \"arg $a\"; "
            "done; } >> '" +
                At("record.txt") + "'\n" + extra);
        chmod(path.c_str(), 0755);
        return path;
    }
    // The record once it holds the number of lines (programs that are not waited for may still
    // be starting).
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

    // Makes the folder (and those above it in the root, and the root itself, reachable by
    // everyone) a folder of the machine-wide configuration: root's, of the test group,
    // set-group-ID, its group writing it (the shared set-up and the log folders) or not (locked).
    void MachineWideFolder(const std::string& folder, mode_t mode = 02775) const {
        std::filesystem::create_directories(folder);
        chmod(root_.Path().c_str(), 0755);
        ASSERT_EQ(chown(folder.c_str(), 0, kTestGroup), 0) << folder;
        ASSERT_EQ(chmod(folder.c_str(), mode), 0) << folder;
    }

    // From here to the end of the test, opening a document or page with the desktop reaches a
    // fake "xdg-open" (first on the PATH) that records its arguments, then runs the extra
    // commands.
    void FakeDesktopOpener(const std::string& extra = "") {
        Script("xdg-open", extra);
        openerPath_.emplace("PATH", At("scripts") + ":" + ScopedEnvironment::Value("PATH"));
    }

    TempFolder root_{"zelvane"};
    std::optional<ScopedEnvironment> openerPath_; // the PATH with the fake opener first
};
