#include "shared/EventLog.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

#include <regex>

namespace {

using EventLog = RootFixture;

TEST_F(EventLog, WritesTimeStampTabMessageAndCrLf) {
    std::filesystem::create_directories(LogFolder());
    WriteToLogFile("Zelvane is starting up");
    WriteToLogFile("\r\n");
    WriteToLogFile("Configuration Loaded\r\n");
    std::regex layout("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tZelvane is starting up\r\n"
                      "\r\n"
                      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tConfiguration Loaded\r\n\r\n");
    EXPECT_TRUE(std::regex_match(ReadFile(LogFile()), layout)) << ReadFile(LogFile());
}

// Text from the settings or a runner's data may hold any byte: none but the line ends that the
// log writes itself may cut, add or hide a line.
TEST_F(EventLog, ControlBytesAreWrittenVisibly) {
    std::filesystem::create_directories(LogFolder());
    struct Case {
        const char* name;
        std::string message;
        std::string written; // after the time stamp and TAB
    };
    const Case cases[] = {
        {"NUL", std::string("one\0two", 7), "one^@two\r\n"},
        {"CR and LF inside", "forged\rline\nnext", "forged^Mline^Jnext\r\n"},
        {"TAB, ESC and DEL", "a\tb\x1b[31mc\x7f", "a^Ib^[[31mc^?\r\n"},
        {"a lone CR at the end", "end\r", "end^M\r\n"},
        {"CR LF at the end", "Configuration Loaded\r\n", "Configuration Loaded\r\n\r\n"},
        {"text and bytes above 127", "caf\xc3\xa9 ^", "caf\xc3\xa9 ^\r\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(LogFile());
        WriteToLogFile(c.message);
        std::string text = ReadFile(LogFile());
        EXPECT_EQ(text.substr(text.find('\t') + 1), c.written) << c.name;
    }
}

TEST_F(EventLog, NamesTheFileByTodayInTheConfiguredFolder) {
    WriteFile(SettingsFile(), "[General]\nLogLocation=" + At("elsewhere") + "\n");
    std::filesystem::create_directories(At("elsewhere"));
    WriteToLogFile("moved");
    EXPECT_TRUE(std::regex_match(DateTools::TodayText(), std::regex("20\\d{6}")));
    EXPECT_NE(ReadFile(At("elsewhere/" + DateTools::TodayText() + ".log")).find("\tmoved\r\n"),
              std::string::npos);
}

TEST(EventLogFile, NamesTheDayAsYearMonthDay) {
    EXPECT_EQ(DayText(1), "18991231");
    EXPECT_EQ(DayText(36526), "20000101");
    EXPECT_EQ(LogFilePath("/var/logs", DayText(45322)), "/var/logs/20240131.log");
}

TEST_F(EventLog, AMissingFolderLosesTheLineButNothingElse) {
    WriteToLogFile("lost");
    EXPECT_FALSE(std::filesystem::exists(LogFolder()));
}

// In the shared set-up a member leads the day's log to a file that only root may write: through
// her link in a log folder of her own, in a new log folder of hers that takes the old one's
// place, or through her link in place of the log folder. Root's log writes nothing there, and the
// trace says once which file was not written and why.
TEST_F(EventLog, NoMemberLeadsRootsLogIntoAnotherFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    const std::string today = DateTools::TodayText() + ".log";
    const std::string rootsFolder = At("root's");
    const std::string rootsFile = rootsFolder + "/" + today;
    auto asMember = [](const std::function<bool()>& body) {
        return InChild([&] { return BecomeUser(kOtherMember, {kTestGroup}) && body(); });
    };
    struct Case {
        const char* name;
        std::string logFolder; // LogLocation
        std::function<bool()> plant;
    };
    const std::string ownFolder = At("own logs"); // a folder of the member's
    for (const Case& c : {
             Case{"her link in a log folder of her own", ownFolder,
                  [&] {
                      return symlink(rootsFile.c_str(), (ownFolder + "/" + today).c_str()) == 0;
                  }},
             Case{"her new log folder in the old one's place", LogFolder(),
                  [&] {
                      return rename(LogFolder().c_str(), (LogFolder() + ".old").c_str()) == 0 &&
                             mkdir(LogFolder().c_str(), 0755) == 0 &&
                             symlink(rootsFile.c_str(), LogFile().c_str()) == 0;
                  }},
             Case{"her link in place of the log folder", LogFolder(),
                  [&] {
                      return rename(LogFolder().c_str(), (LogFolder() + ".old").c_str()) == 0 &&
                             symlink(rootsFolder.c_str(), LogFolder().c_str()) == 0;
                  }},
         }) {
        for (const std::string& folder : {ownFolder, LogFolder(), LogFolder() + ".old"})
            std::filesystem::remove_all(folder);
        std::filesystem::remove_all(At("trace"));
        MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"));
        MachineWideFolder(LogFolder());
        std::filesystem::create_directories(ownFolder);
        ASSERT_EQ(chown(ownFolder.c_str(), kOtherMember, kOtherMember), 0);
        WriteFile(SettingsFile(), "[General]\nLogLocation=" + c.logFolder + "\n");
        WriteFile(rootsFile, "kept\n");
        ASSERT_EQ(chmod(rootsFolder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(rootsFile.c_str(), 0600), 0);
        ASSERT_TRUE(asMember(c.plant)) << c.name;
        CoreTools::SetDebugPath(At("trace/"));

        ASSERT_TRUE(InChild([] { // a process of its own: a refusal is said once per process
            CoreTools::SetDebugLevel(5);
            WriteToLogFile("x; id > /tmp/p; #");
            WriteToLogFile("again");
            return true;
        })) << c.name;
        EXPECT_EQ(ReadFile(rootsFile), "kept\n") << c.name;
        std::string trace;
        for (const auto& file : std::filesystem::directory_iterator(At("trace")))
            trace += ReadFile(file.path());
        EXPECT_EQ(Occurrences(trace, "The file " + c.logFolder + "/" + today +
                                         " is not written: a link that another user made"),
                  1u)
            << c.name << "\n"
            << trace;
    }
}

} // namespace
