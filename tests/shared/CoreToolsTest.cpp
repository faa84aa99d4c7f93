#include "shared/toolkit/CoreTools.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(CoreTools, ExtractTokenReadsUpToTheDelimiter) {
    int at = -1;
    EXPECT_EQ(CoreTools::ExtractToken("key=value rest", 1, "=", at, true, true), "key");
    EXPECT_EQ(at, 4);
    EXPECT_EQ(CoreTools::ExtractToken("key=value rest", 5, " ", at, true, true), "value");
    EXPECT_EQ(at, 10);
    EXPECT_EQ(CoreTools::ExtractToken("key=value rest", 11, " ", at, true, true), "rest");
    EXPECT_EQ(at, 0);
    EXPECT_EQ(CoreTools::ExtractToken("aXbxc", 1, "x", at, true, false), "a");
    EXPECT_EQ(CoreTools::ExtractToken("aXbxc", 1, "x", at, false, false), "aXb");
    EXPECT_EQ(CoreTools::ExtractToken(" a \"", 1, "\"", at, false, false), " a ");
    EXPECT_EQ(CoreTools::ExtractToken("abc", 9, "x", at, true, true), "");
    EXPECT_EQ(at, 0);
}

TEST(CoreTools, AddArgumentQuotesOnlyWhatNeedsIt) {
    std::string line;
    line = CoreTools::AddArgument(line, "ReplyPort", "8925", "=", false, " ");
    line = CoreTools::AddArgument(line, "Data", "/mnt/my share", "=", false, " ");
    line = CoreTools::AddArgument(line, "Empty", "", "=", false, " ");
    line = CoreTools::AddArgument(line, "Quote", "\"lead", "=", false, " ");
    EXPECT_EQ(line, "ReplyPort=8925 Data=\"/mnt/my share\" Empty= Quote=\"lead\"");
    std::string encoded = CoreTools::AddArgument("", "D", "a b%\"c", "=", true, " ");
    EXPECT_EQ(encoded, "D=a%20b%25%22c");
    EXPECT_EQ(CoreTools::DecodeArgValueEx(encoded.substr(2)), "a b%\"c");
    EXPECT_EQ(CoreTools::DecodeArgValueEx("100%"), "100%");
}

TEST(CoreTools, PadTextPadsOnTheLeft) {
    EXPECT_EQ(CoreTools::PadText("42", 5, ' '), "   42");
    EXPECT_EQ(CoreTools::PadText("123456", 5, ' '), "123456");
}

TEST(CoreTools, RunProgramStartsFromAnArgumentVector) {
    CoreTools::ProcessInfo info;
    std::string marker = testing::TempDir() + "/run-program-" + std::to_string(getpid());
    EXPECT_NE(CoreTools::RunProgram(
                  "sh", {"-c", "sleep 0.2; echo \"$1\" > \"$2\"", "sh", "a b", marker}, true, info),
              0);
    EXPECT_NE(info.ProcessId, 0);
    std::ifstream written(marker);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "a b"); // waited for, and the argument arrived whole
    std::remove(marker.c_str());
    EXPECT_EQ(CoreTools::RunProgram("/no/such/program", {}, true, info), 0);
    EXPECT_EQ(CoreTools::RunProgram("no-such-program-anywhere", {}, false, info), 0);
}

} // namespace
