#include "shared/EventLog.h"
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

} // namespace
