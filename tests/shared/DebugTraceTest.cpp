/*
 * Tests the debug trace. WriteDebugLog appends CRLF lines to a daily file in the folder that
 * CoreTools holds, keeps or drops each line by the debug level, and indents by each call's indent
 * mode. Before each test the fixture sets level 0 and a trace folder under the temporary root.
 * Lines and Messages split that file and strip the time and counter columns. Cases that need a
 * freshly started process, or another user, run in a child through InChild, because the folder
 * lookup happens once per process. InitDebugMode and GetCommandLineValue are also covered; they
 * take the level from a /DEBUG switch or from the registry hive file.
 */
#include "shared/DebugTrace.h"
#include "platform/FileStatus.h"
#include "platform/ProcessInfo.h"
#include "shared/EventLog.h"
#include "shared/modReg2Ini.h"
#include "shared/toolkit/CoreTools.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RootFixture.h"

#include <functional>
#include <regex>
#include <vector>

namespace {

class DebugTrace : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // Level 0 writes nothing, so each test that wants lines raises the level itself.
        CoreTools::SetDebugLevel(0);
        CoreTools::SetDebugPath(At("trace/"));
    }
    std::string TraceFile(const std::string& folder) const {
        // The file name is "shared_tests", a dot, today's date text and ".log".
        return folder + "shared_tests." + DateTools::TodayText() + ".log";
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::string text = ReadFile(TraceFile(At("trace/")));
        // Only CRLF-ended pieces are taken, so a trailing piece without CRLF is dropped.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // The indentation and message: what follows the " U:" column.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const auto& line : Lines())
            messages.push_back(line.substr(line.find(" U:") + 8));
        return messages;
    }
};

TEST_F(DebugTrace, LevelZeroWritesNothing) {
    // With level 0, not even a line of level -1 is written, and no folder is made.
    WriteDebugLog("nothing", -1, IndentAfter);
    EXPECT_FALSE(std::filesystem::exists(At("trace")));
}

TEST_F(DebugTrace, FiltersByLevelAndIndentsOnlyWrittenLines) {
    CoreTools::SetDebugLevel(5);
    WriteDebugLog("Start A", 5, ResetBefore);
    // A filtered line changes no indentation, so this IndentAfter, and the filtered UnindentBefore
    // below it, have no effect.
    WriteDebugLog("hidden", 10, IndentAfter);
    WriteDebugLog("Start B", -1, IndentAfter);
    WriteDebugLog("inside", 5, IndentNone);
    WriteDebugLog("hidden", 10, UnindentBefore);
    WriteDebugLog("End B", 5, UnindentBefore);
    // Unindenting at depth zero leaves the depth at zero.
    WriteDebugLog("End A", 5, UnindentBefore);
    WriteDebugLog("after", 5, IndentNone);
    // One indent adds four blanks. Level 5 keeps the lines of level 5 and -1 and drops those of
    // level 10.
    EXPECT_EQ(Messages(), (std::vector<std::string>{" Start A", " Start B", "     inside", " End B",
                                                    " End A", " after"}));
}

TEST_F(DebugTrace, LineLayoutDependsOnTheLevel) {
    std::regex plain("\\d\\d:\\d\\d:\\d\\d(\\.\\d\\d|1\\.00) G: {0,4}\\d+ U: {0,4}\\d+ m");
    // At level 10 two memory figures stand in right-aligned columns between the time and G:.
    std::regex memory("\\d\\d:\\d\\d:\\d\\d(\\.\\d\\d|1\\.00)    8675309  123456789 G: {0,4}\\d+ "
                      "U: {0,4}\\d+ m");
    // Figures that fit the columns (a sanitizer's reservations of address space would not).
    platform::SetMemoryUsageSource([] { return platform::MemoryUsage{8675309, 123456789}; });
    // With level -1 a level 10 line is still written, but without memory columns.
    CoreTools::SetDebugLevel(-1);
    WriteDebugLog("m", 10, IndentNone);
    CoreTools::SetDebugLevel(10);
    WriteDebugLog("m", 10, IndentNone);
    platform::SetMemoryUsageSource(nullptr);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], plain)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], memory)) << lines[1];
    std::uint64_t workingSet = 0;
    std::uint64_t pagefileUsage = 0;
    GetProcessMemoryUsage(workingSet, pagefileUsage); // the process's own figures again
    EXPECT_GT(workingSet, 0u);
    EXPECT_GT(pagefileUsage, 0u);
}

TEST_F(DebugTrace, TheEventLogIsTracedAtDetailLevel) {
    std::filesystem::create_directories(LogFolder()); // else the trace also says it is missing
    CoreTools::SetDebugLevel(10);
    WriteToLogFile("\r\n");
    std::string trace = ReadFile(TraceFile(At("trace/")));
    // The traced line ends with the function name and the message, so a bare CRLF message shows as
    // an extra line end.
    EXPECT_TRUE(trace.ends_with(" WriteToLogFile \r\n\r\n")) << trace;
}

// The settings are consulted once per process, on the first line written while no folder is set.
// No test of this program does that in its own process (the fixture sets a folder), so a child
// starts as a freshly started program would.
TEST_F(DebugTrace, TheFolderComesFromTheSettingsOnceAndDefaultsUnderTheLogFolder) {
    EXPECT_TRUE(InChild([this] {
        // An empty path makes the next written line look the folder up.
        CoreTools::SetDebugPath("");
        CoreTools::SetDebugLevel(10);
        WriteDebugLog("default", 5, IndentNone);
        // The default goes under the log folder as DebugFiles, and the held path stays empty.
        bool defaulted = std::filesystem::exists(TraceFile(At("var/log/DebugFiles/"))) &&
                         CoreTools::DebugPath().empty();

        // The settings are consulted on the first line only.
        WriteFile(At("var/lib/Orvanta/Settings.ini"), "[General]\nDebugPath=" + At("late") + "\n");
        // Written after the settings name a folder, this line still goes to the default, so the
        // lookup is not repeated.
        WriteDebugLog("still default", 5, IndentNone);
        return defaulted && !std::filesystem::exists(At("late"));
    }));
}

TEST_F(DebugTrace, TheSettingsFolderGetsItsSlash) {
    // A setting with and without a trailing slash ends up as the same path, ending in one slash.
    for (const char* ending : {"", "/"}) {
        std::filesystem::remove_all(At("chosen"));
        WriteFile(At("var/lib/Orvanta/Settings.ini"),
                  "[General]\nDebugPath=" + At("chosen") + ending + "\n");
        EXPECT_TRUE(InChild([this] {
            CoreTools::SetDebugPath("");
            CoreTools::SetDebugLevel(10);
            WriteDebugLog("chosen", 5, IndentNone);
            return CoreTools::DebugPath() == At("chosen/");
        })) << ending;
        EXPECT_TRUE(std::filesystem::exists(TraceFile(At("chosen/")))) << ending;
    }
}

// Root takes the trace folder as unset where another user can change the file that names it:
// the trace goes to its default folder, no folder is made where the setting says, and the
// refusal says why. Root's own file is followed, and so is any other user's file by that user.
TEST_F(DebugTrace, RootTakesNoTraceFolderFromAFileThatOthersCanChange) {
    // Changing owners and becoming another user need root, so other runs skip.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string file = At("var/lib/Orvanta/Settings.ini");
    const std::string folder = At("var/lib/Orvanta");
    struct Case {
        const char* name;
        std::function<void()> spoil;
        uid_t user;      // who traces: root (0) or the member
        std::string why; // "" when the setting is used
    };
    auto own = [&](uid_t user) {
        // Gives the settings file to the given user, as both owner and group.
        return [&, user] { ASSERT_EQ(chown(file.c_str(), user, user), 0); };
    };
    const std::string other = platform::UserName(kOtherMember);
    for (const Case& c : {
             Case{"root's file", [] {}, 0, ""},
             Case{"a member's file", own(kOtherMember), 0,
                  "the file \"" + file + "\" belongs to the user " + other},
             Case{"a folder that the group may write",
                  [&] { ASSERT_EQ(chmod(folder.c_str(), 0775), 0); }, 0,
                  "the folder \"" + folder + "\" is writable by the group " +
                      platform::GroupName(0)},
             Case{"the member's own file, for the member", own(kOtherMember), kOtherMember, ""},
         }) {
        for (const char* made : {"chosen", "var/log"})
            std::filesystem::remove_all(At(made));
        WriteFile(file, "[General]\nDebugPath=" + At("chosen") + "\n");
        // Others may traverse the root folder, so a member's child can reach the files inside it.
        chmod(root_.Path().c_str(), 0755);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        // Each case starts from a root-owned file in a folder without group writes, so only the
        // spoil step differs.
        ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
        c.spoil();
        std::string refusal;
        if (!c.why.empty())
            refusal = "The trace folder \"" + At("chosen") + "\" that \"" + file +
                      "\" names is not used: Zelvane runs as root, and other users can change "
                      "that file (" +
                      c.why + ")";
        if (c.user != 0) { // a folder of the member's own
            std::filesystem::create_directories(At("chosen"));
            ASSERT_EQ(chown(At("chosen").c_str(), c.user, c.user), 0);
        }
        EXPECT_TRUE(InChild([&] {
            // The child becomes the member with the test group; if that fails, the case fails.
            if (c.user != 0 && !BecomeUser(c.user, {kTestGroup}))
                return false;
            CoreTools::SetDebugPath("");
            CoreTools::SetDebugLevel(10);
            WriteDebugLog("traced", 5, IndentNone);
            // DebugPathRefusal holds the reason the folder was not taken, and is empty when it was
            // taken.
            return DebugPathRefusal() == refusal;
        })) << c.name;
        // A refused folder sends the trace to the default, and the chosen folder is never made.
        std::string traced = c.why.empty() ? At("chosen/") : At("var/log/DebugFiles/");
        EXPECT_TRUE(std::filesystem::exists(TraceFile(traced))) << c.name;
        EXPECT_EQ(std::filesystem::exists(At("chosen")), c.why.empty()) << c.name;
    }
}

TEST_F(DebugTrace, AFolderThatCannotBeCreatedIsReportedForEveryLine) {
    {
        MessageBoxRecorder boxes;
        // A file where a folder must go makes creating the folder fail.
        WriteFile(At("blocker"), "a file, not a folder");
        CoreTools::SetDebugPath(At("blocker/trace/"));
        CoreTools::SetDebugLevel(10);
        WriteDebugLog("one", 5, IndentAfter);
        WriteDebugLog("two", 5, IndentNone);
        for (const auto& box : boxes.shown)
            EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation);
        // One box for each written line: the failure is not remembered between lines.
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text,
                  "The Debug Files folder could not be created in '" + At("blocker/trace/") + "'!");
    }
    CoreTools::SetDebugPath(At("trace/"));
    WriteDebugLog("unindented", 5, IndentNone); // the failed line did not indent
    EXPECT_EQ(Messages(), (std::vector<std::string>{" unindented"}));
}

TEST_F(DebugTrace, ASettingsFileTooLargeToReadIsSaidOnce) {
    CoreTools::SetDebugLevel(5);
    // The padding pushes the file past 1 MiB, so reading it fails.
    WriteFile(SettingsFile(), "[General]\r\nUsePassword=1\r\n" + std::string(1 << 20, ';'));
    // Each of the three reads falls back to the given default 0, yet the trace names the failure
    // once.
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(RegGetLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Zelvane v1", "UsePassword", 0),
                  0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{" The file " + SettingsFile() +
                                                    " cannot be read: larger than 1 MiB"}));
}

TEST(InitDebugMode, TakesTheLevelFromTheSwitchOrTheRegistry) {
    struct {
        const char* name;
        const char* arguments;
        std::int32_t expected;
    } cases[] = {
        {"switch alone", "/debug", 10},
        {"normal", "/DEBUG=normal", 5},
        {"medium", "/Debug=MEDIUM", 5},
        {"off", "/DEBUG=OFF", 0},
        {"empty level", "/DEBUG=", 10},
        {"quoted none", "/DEBUG=\"NONE\"", 0},
        {"not at an item's start", "x/DEBUG=NONE", 10},
        {"blanks around", "  /debug=none  ", 0},
        {"max", "/DEBUG=MAX", 10},
        {"unknown level", "/DEBUG=whatever", 10},
        {"among other items", "a /DEBUG=NORMAL b", 5},
    };
    // The level is reset to 0 before each case. A bare switch, an empty or unknown level and MAX
    // give 10. NORMAL and MEDIUM give 5, OFF and NONE give 0. Case is ignored, quotes and
    // surrounding blanks are dropped, and a /DEBUG inside a word still gives 10 without its NONE
    // being read.
    for (const auto& c : cases) {
        CoreTools::SetDebugLevel(0);
        InitDebugMode(c.arguments);
        EXPECT_EQ(CoreTools::DebugLevel(), c.expected) << c.name;
    }
    CoreTools::SetDebugLevel(3);
    // With a nonzero level already set, the switch changes nothing.
    InitDebugMode("/DEBUG=OFF");
    EXPECT_EQ(CoreTools::DebugLevel(), 3);
    CoreTools::SetDebugLevel(0);
}

TEST_F(DebugTrace, WithoutTheSwitchTheRegistryDecides) {
    WriteFile(At("etc/zelvane/HKEY_LOCAL_MACHINE.reg"),
              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\n\"DebugMode\"=dword:00000007\n");
    // With no switch, the DebugMode value from the hive file sets the level.
    InitDebugMode("");
    EXPECT_EQ(CoreTools::DebugLevel(), 7);
    CoreTools::SetDebugLevel(0);
    // A switch wins over the hive's value.
    InitDebugMode("/DEBUG=OFF");
    EXPECT_EQ(CoreTools::DebugLevel(), 0);
}

TEST(GetCommandLineValue, FindsKeysOnlyAtItemStarts) {
    struct {
        const char* name;
        const char* source;
        const char* key;
        const char* expected;
    } cases[] = {
        {"second item", "/A=1 /B=2", "/B", "2"},
        {"other case", "/a=1", "/A", "1"},
        {"inside a word", "x/A=1", "/A", ""},
        {"quoted", "/A=\"two words\" /B=3", "/A", "two words"},
        {"unclosed quote", "/A=\"open quote", "/A", "open quote"},
        {"empty value", "/A= /B=3", "/A", ""},
        {"no separator", "/A", "/A", ""},
        {"first of two", "/A=1 /A=2", "/A", "1"},
    };
    // Keys match case-blind, and only at an item's start. Quotes are stripped, an unclosed quote
    // runs to the end, and a repeated key gives its first value.
    for (const auto& c : cases)
        EXPECT_EQ(GetCommandLineValue(c.source, c.key, "=", " "), c.expected) << c.name;
}

} // namespace
