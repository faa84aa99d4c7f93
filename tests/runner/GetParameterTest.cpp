/*
 * Checks GetParameter, which reads the value of a key from a text of items; each call passes the
 * text, the key, the separator, a decode flag, the delimiter and whether the delimiter goes in
 * front of the key. The cases pin down matching (case, whole words, first occurrence), quoting and
 * empty values, then how the decode flag and the in-front flag change the result.
 */
#include "runner/GetParameter.h"

#include <gtest/gtest.h>

namespace {

// The runner's way of reading: separator "=", no decoding, delimiter " ", delimiter in front.
TEST(GetParameter, ReadsTheRunnersItems) {
    struct Case {
        const char* name;
        const char* source;
        const char* key;
        const char* expected;
    };
    // Every case makes the same call, so a failing expectation is told apart only by the case's
    // name.
    for (const Case& c : {
             Case{"first item", "ReplyPort=8925 TestType=1 Primary=1 Data=/mnt/x", "ReplyPort",
                  "8925"},
             Case{"last item", "ReplyPort=8925 TestType=1 Primary=1 Data=/mnt/x", "Data", "/mnt/x"},
             Case{"missing key", "ReplyPort=8925 TestType=1", "Data", ""},
             Case{"other case", "replyport=8926 testtype=3", "ReplyPort", "8926"},
             Case{"after a longer word", "XReplyPort=1 ReplyPort=2", "ReplyPort", "2"},
             Case{"only in a longer word", "XReplyPort=1", "ReplyPort", ""},
             Case{"equals, then a blank", "TestType= Primary=1", "TestType", ""},
             Case{"equals at the end", "Primary=1 Data=", "Data", ""},
             Case{"quoted", "Data=\"/mnt/a folder\" Primary=1", "Data", "/mnt/a folder"},
             Case{"no closing quote", "Primary=0 Data=\"/mnt/open end", "Data", "/mnt/open end"},
             Case{"a blank first", " ReplyPort=7", "ReplyPort", "7"},
             Case{"first counts", "ReplyPort=1 ReplyPort=2", "ReplyPort", "1"},
             Case{"blank before equals", "ReplyPort =1", "ReplyPort", ""},
             Case{"taken literally", "Data=%41", "Data", "%41"},
         })
        EXPECT_EQ(GetParameter(c.source, c.key, "=", 0, " ", -1), c.expected) << c.name;
}

TEST(GetParameter, DecodesOnlyWhenTransformIsSet) {
    // With transform 1, "%20" is decoded to a blank: "a%20b" reads as "a b".
    EXPECT_EQ(GetParameter("Data=a%20b", "Data", "=", 1, " ", -1), "a b");
    EXPECT_EQ(GetParameter("Data=a%20b", "Data", "=", 0, " ", -1), "a%20b");
}

TEST(GetParameter, PrefixesTheDelimiterOnlyForTrue) {
    // Without the blank in front a key is found inside a longer word too.
    EXPECT_EQ(GetParameter("XReplyPort=1", "ReplyPort", "=", 0, " ", 0), "1");
    EXPECT_EQ(GetParameter("XReplyPort=1", "ReplyPort", "=", 0, " ", 1), "1");
    // Only -1 puts the blank in front of the key, so "ReplyPort" inside "XReplyPort" is not
    // matched and the value is empty.
    EXPECT_EQ(GetParameter("XReplyPort=1", "ReplyPort", "=", 0, " ", -1), "");
}

} // namespace
