/*
 * Exercises the CoreTools string and process helpers. ExtractToken takes a 1-based start and
 * reports where it stopped. AddArgument builds key=value command lines, either quoted or
 * percent-encoded. Further cases cover keystroke filtering for numeric fields and left padding.
 * RunProgram starts a program from an argument vector, and its child leaves a marker file in a
 * temporary folder. That file shows the call waited and that an argument with a blank arrived as
 * one.
 */
#include "shared/toolkit/CoreTools.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(CoreTools, ExtractTokenReadsUpToTheDelimiter) {
    int at = -1;
    // Positions are 1-based. The out value is the position of the delimiter that was found: '='
    // stands at 4, so the next token starts at 5.
    EXPECT_EQ(CoreTools::ExtractToken("key=value rest", 1, "=", at, true, true), "key");
    EXPECT_EQ(at, 4);
    EXPECT_EQ(CoreTools::ExtractToken("key=value rest", 5, " ", at, true, true), "value");
    EXPECT_EQ(at, 10);
    EXPECT_EQ(CoreTools::ExtractToken("key=value rest", 11, " ", at, true, true), "rest");
    // With no delimiter left, the rest is the token and the out value is 0.
    EXPECT_EQ(at, 0);
    // The fourth argument picks case-blind matching. With it, 'X' ends the token after "a";
    // without it, only the lowercase 'x' does.
    EXPECT_EQ(CoreTools::ExtractToken("aXbxc", 1, "x", at, true, false), "a");
    EXPECT_EQ(CoreTools::ExtractToken("aXbxc", 1, "x", at, false, false), "aXb");
    // With the last flag false, the blanks around the token are kept.
    EXPECT_EQ(CoreTools::ExtractToken(" a \"", 1, "\"", at, false, false), " a ");
    // A start beyond the text gives an empty token and 0.
    EXPECT_EQ(CoreTools::ExtractToken("abc", 9, "x", at, true, true), "");
    EXPECT_EQ(at, 0);
}

TEST(CoreTools, AddArgumentQuotesOnlyWhatNeedsIt) {
    std::string line;
    // A value is quoted only if it holds a blank or starts with a quote. A value that starts with
    // a quote gets only a closing one. An empty value leaves just the key and the separator.
    line = CoreTools::AddArgument(line, "ReplyPort", "8925", "=", false, " ");
    line = CoreTools::AddArgument(line, "Data", "/mnt/my share", "=", false, " ");
    line = CoreTools::AddArgument(line, "Empty", "", "=", false, " ");
    line = CoreTools::AddArgument(line, "Quote", "\"lead", "=", false, " ");
    EXPECT_EQ(line, "ReplyPort=8925 Data=\"/mnt/my share\" Empty= Quote=\"lead\"");
    // With encoding on, blank, percent and quote become %20, %25 and %22 in place of quoting, and
    // DecodeArgValueEx reverses that.
    std::string encoded = CoreTools::AddArgument("", "D", "a b%\"c", "=", true, " ");
    EXPECT_EQ(encoded, "D=a%20b%25%22c");
    EXPECT_EQ(CoreTools::DecodeArgValueEx(encoded.substr(2)), "a b%\"c");
    // A percent with nothing after it is left as it is.
    EXPECT_EQ(CoreTools::DecodeArgValueEx("100%"), "100%");
}

TEST(CoreTools, FilterKeyAsciiKeepsDigitsAndControlKeysForNumbers) {
    struct Case {
        const char* name;
        std::int16_t key;
        std::int16_t kept;
    };
    const Case cases[] = {
        {"zero", '0', '0'},         {"nine", '9', '9'},  {"backspace", 8, 8}, {"Ctrl+C", 3, 3},
        {"Ctrl+V", 22, 22},         {"Ctrl+X", 24, 24},  {"Ctrl+Z", 26, 26},  {"NUL", 0, 0},
        {"unit separator", 31, 31}, {"blank", ' ', 0},   {"minus", '-', 0},   {"point", '.', 0},
        {"slash", '/', 0},          {"colon", ':', 0},   {"letter", 'a', 0},  {"delete", 127, 0},
        {"beyond ASCII", 233, 0},   {"negative", -1, 0},
    };
    // In mode 1 only digits and control codes below 32 pass. Everything else, including DEL, codes
    // above 127 and negative values, becomes 0.
    for (const Case& c : cases)
        EXPECT_EQ(CoreTools::FilterKeyAscii(c.key, 1), c.kept) << c.name;
    EXPECT_EQ(CoreTools::FilterKeyAscii('a', 0), 'a'); // other modes filter nothing
}

TEST(CoreTools, PadTextPadsOnTheLeft) {
    EXPECT_EQ(CoreTools::PadText("42", 5, ' '), "   42");
    // Text longer than the width comes back whole, not cut.
    EXPECT_EQ(CoreTools::PadText("123456", 5, ' '), "123456");
}

TEST(CoreTools, RunProgramStartsFromAnArgumentVector) {
    CoreTools::ProcessInfo info;
    TempFolder folder("zelvane");
    std::string marker = folder.At("marker");
    // sh -c takes "sh" as $0, so "a b" is $1 and the marker path is $2. The sleep means that a
    // return before the child ends would leave no line to read.
    EXPECT_NE(CoreTools::RunProgram("sh",
                                    {"-c", "sleep 0.2; echo \"$1\" > \"$2\"", "sh", "a b", marker},
                                    true, CoreTools::kShowNormal, info),
              0);
    // A started program reports a nonzero process id.
    EXPECT_NE(info.ProcessId, 0);
    std::ifstream written(marker);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "a b"); // waited for, and the argument arrived whole
    // A missing program gives 0, both as a path and as a bare name, whether or not the call waits.
    EXPECT_EQ(CoreTools::RunProgram("/no/such/program", {}, true, CoreTools::kShowNormal, info), 0);
    EXPECT_EQ(
        CoreTools::RunProgram("no-such-program-anywhere", {}, false, CoreTools::kShowNormal, info),
        0);
}

} // namespace
