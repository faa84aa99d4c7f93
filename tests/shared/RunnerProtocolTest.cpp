// The runner's command line and its reply: the bytes each end writes, and how a reply is read.
#include "shared/ReplyMessage.h"
#include "shared/TesterCommandLine.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// For type 0 that is eleven bytes: seven for the word, two separators, one digit and one flag. A
// negative type such as -12 adds its sign and extra digits.
TEST(ReplyMessage, IsElevenBytesForAKnownType) {
    // The flag is written as 1 for primary and 0 for alternate. A separator byte follows the word
    // and the type, but not the flag.
    EXPECT_EQ(ReplyMessage(4, false), "SUCCESS\x17"s + "4\x17" + "0");
    EXPECT_EQ(ReplyMessage(0, true).size(), 11u);
    EXPECT_EQ(ReplyMessage(-12, true), "SUCCESS\x17-12\x17"s + "1");
}

// This round-trips zero, a small type, a negative one and a five-digit one with each flag. The
// ASSERT ends the test at the first reply that fails to parse.
TEST(ReplyMessage, ReadsBackWhatTheRunnerSends) {
    for (int type : {0, 6, -1, 99999})
        for (bool primary : {true, false}) {
            auto reply = ParseReplyMessage(ReplyMessage(type, primary));
            ASSERT_TRUE(reply) << type;
            EXPECT_EQ(reply->TestType, type);
            EXPECT_EQ(reply->IsPrimary, primary);
        }
}

// A reply needs the exact upper-case word at the very start and at least three fields. Each field
// is then read by its leading number: "1.0" and "01" give 1, an empty field gives 0, and a fourth
// field is ignored.
TEST(ReplyMessage, ReadsFieldsByTheirLeadingNumber) {
    struct Case {
        const char* name;
        std::string message;
        // The type is held as a double so that the 1.5 case can be compared exactly.
        std::optional<double> type; // nothing: not a reply
        bool primary;
    };
    const Case cases[] = {
        {"plain", "SUCCESS\x17"s + "1\x17" + "1", 1, true},
        {"flag 1.0 is primary", "SUCCESS\x17"s + "0\x17" + "1.0", 0, true},
        {"flag 01 is primary", "SUCCESS\x17"s + "1\x17" + "01", 1, true},
        {"any other flag is alternate", "SUCCESS\x17"s + "3\x17" + "2", 3, false},
        {"empty fields", "SUCCESS\x17\x17"s, 0, false},
        {"further fields ignored", "SUCCESS\x17"s + "2\x17" + "1\x17" + "x", 2, true},
        {"type with decimals", "SUCCESS\x17"s + "1.5\x17" + "1", 1.5, true},
        {"blanks before numbers", "SUCCESS\x17"s + " 4\x17" + " 1", 4, true},
        {"word alone", "SUCCESS", std::nullopt, false},
        {"two fields", "SUCCESS\x17"s + "1", std::nullopt, false},
        {"word in lower case", "success\x17"s + "1\x17" + "1", std::nullopt, false},
        {"blank before word", " SUCCESS\x17"s + "1\x17" + "1", std::nullopt, false},
        {"only separators", "\x17\x17\x17"s, std::nullopt, false},
        {"empty", "", std::nullopt, false},
        {"a NUL byte", std::string(1, '\0'), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = ParseReplyMessage(c.message);
        // When no reply is expected, the fields are not checked, so primary is unused in those
        // cases.
        ASSERT_EQ(reply.has_value(), c.type.has_value());
        if (reply) {
            EXPECT_EQ(reply->TestType, *c.type);
            EXPECT_EQ(reply->IsPrimary, c.primary);
        }
    }
}

// Only data with a leading or trailing blank or tab, or an inner blank, gets surrounding quotes.
// An inner tab or quote is left alone, empty data stays empty, and data that already starts with a
// quote is not quoted again.
TEST(TesterCommandLine, QuotesOnlyADataValueThatNeedsIt) {
    struct Case {
        const char* name;
        int port, type;
        bool primary;
        std::string data, line;
    };
    const Case cases[] = {
        {"plain", 8925, 1, true, "/mnt/x", "ReplyPort=8925 TestType=1 Primary=1 Data=/mnt/x"},
        {"blank in data", 8926, 4, false, "no such device",
         "ReplyPort=8926 TestType=4 Primary=0 Data=\"no such device\""},
        {"empty data", 1, 3, true, "", "ReplyPort=1 TestType=3 Primary=1 Data="},
        {"negative numbers", -5, -1, false, "a\"b", "ReplyPort=-5 TestType=-1 Primary=0 Data=a\"b"},
        {"leading quote", 2, 0, true, "\"x y\"", "ReplyPort=2 TestType=0 Primary=1 Data=\"x y\""},
        {"outer tabs", 3, 1, false, "\tx\t", "ReplyPort=3 TestType=1 Primary=0 Data=\"\tx\t\""},
        {"inner tab", 3, 1, false, "x\ty", "ReplyPort=3 TestType=1 Primary=0 Data=x\ty"},
    };
    // The case name is streamed into the failure message, so a mismatch shows which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(TesterCommandLine(c.port, c.type, c.primary, c.data), c.line) << c.name;
}

} // namespace
