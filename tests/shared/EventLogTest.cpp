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

TEST_F(EventLog, NamesTheFileByTodayInTheConfiguredFolder) {
    WriteFile(SettingsFile(), "[General]\nLogLocation=" + At("elsewhere") + "\n");
    std::filesystem::create_directories(At("elsewhere"));
    WriteToLogFile("moved");
    EXPECT_TRUE(std::regex_match(TodayText(), std::regex("20\\d{6}")));
    EXPECT_NE(ReadFile(At("elsewhere/" + TodayText() + ".log")).find("\tmoved\r\n"),
              std::string::npos);
}

TEST_F(EventLog, AMissingFolderLosesTheLineButNothingElse) {
    WriteToLogFile("lost");
    EXPECT_FALSE(std::filesystem::exists(LogFolder()));
}

} // namespace
