/*
 * Forks eight writer and four reader processes against the same settings file and daily log. Each
 * writer sets 40 values of its own through RegSetString and logs one line per value, while each
 * reader keeps rereading the whole file for two seconds and fails if it ever sees anything but the
 * header and complete value lines. Once every child has exited with status 0, the file must hold
 * all 320 values with their texts, and the log exactly 320 distinct, well-formed lines and nothing
 * else.
 */
#include "platform/FileStore.h"
#include "shared/CSettings.h"
#include "shared/EventLog.h"
#include "shared/modReg2Ini.h"
#include "tests/support/RootFixture.h"

#include <chrono>
#include <functional>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWriters = 8;
constexpr int kReaders = 4;
constexpr int kValuesPerWriter = 40;

std::string ValueName(int writer, int value) {
    return "Writer" + std::to_string(writer) + "Value" + std::to_string(value);
}

// The child runs the work and ends with _exit, so it skips the test framework's exit handlers; the
// work's result becomes exit status 0 or 1, which the parent checks through waitpid.
pid_t Spawn(const std::function<bool()>& work) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    return pid;
}

// Every line of the settings file is the header or a whole value line.
bool WholeSettingsFile(const std::string& text) {
    // The pattern also matches empty text, which a reader may see before the first writer has
    // created the file.
    static const std::regex layout("(\\[General\\]\r\n)?(Writer\\d+Value\\d+=v\\d+-\\d+\r\n)*");
    return std::regex_match(text, layout);
}

class SettingsConcurrency : public RootFixture {};

TEST_F(SettingsConcurrency, WritersAndReadersNeverLoseOrSeeHalfAFile) {
    CSettings settings; // creates the folders
    std::filesystem::create_directories(settings.LogLocation());
    const std::string key = kSettingsKey;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        children.push_back(Spawn([&, w] {
            for (int v = 0; v < kValuesPerWriter; ++v) {
                std::string text = "v" + std::to_string(w) + "-" + std::to_string(v);
                // A failed write ends this child with status 1, which fails the test when the
                // parent collects it.
                if (!RegSetString(HKEY_LOCAL_MACHINE, key, ValueName(w, v), text, ""))
                    return false;
                WriteToLogFile("line " + text);
            }
            return true;
        }));
    }
    const std::string file = SettingsFile();
    for (int r = 0; r < kReaders; ++r) {
        children.push_back(Spawn([&] {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < end) {
                std::string text;
                platform::ReadWholeFile(file, text);
                if (!WholeSettingsFile(text))
                    return false;
            }
            return true;
        }));
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that crashed or returned false shows up here as a failed expectation, one per
        // child.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string text = ReadFile(file);
    EXPECT_TRUE(WholeSettingsFile(text));
    for (int w = 0; w < kWriters; ++w)
        for (int v = 0; v < kValuesPerWriter; ++v)
            EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, key, ValueName(w, v), ""),
                      "v" + std::to_string(w) + "-" + std::to_string(v));

    std::string log = ReadFile(settings.LogLocation() + "/" + DateTools::TodayText() + ".log");
    std::regex line("[-0-9]+ [:0-9]+\tline v(\\d+)-(\\d+)\r\n");
    std::set<std::string> seen;
    size_t lines = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it, ++lines)
        seen.insert((*it)[1].str() + "-" + (*it)[2].str());
    // Counting matches proves no line was lost, the set of distinct writer-value pairs proves none
    // was duplicated, and removing every matched line must leave nothing, so no line was torn or
    // interleaved.
    EXPECT_EQ(lines, size_t{kWriters * kValuesPerWriter});
    EXPECT_EQ(seen.size(), size_t{kWriters * kValuesPerWriter});
    EXPECT_EQ(std::regex_replace(log, line, ""), "");
}

} // namespace
