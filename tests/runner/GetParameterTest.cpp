#include "runner/GetParameter.h"

#include <gtest/gtest.h>

namespace {

// The runner's way of reading: separator "=", no decoding, delimiter " ", delimiter in front.
TEST(GetParameter, ReadsTheRunnersItems) {
    struct Case {
        const char* source;
        const char* name;
        const char* expected;
    };
    for (const Case& c : {
             Case{"ReplyPort=8925 TestType=1 Primary=1 Data=/mnt/x", "ReplyPort", "8925"},
             Case{"ReplyPort=8925 TestType=1 Primary=1 Data=/mnt/x", "Data", "/mnt/x"},
             Case{"ReplyPort=8925 TestType=1", "Data", ""},          // missing key
             Case{"replyport=8926 testtype=3", "ReplyPort", "8926"}, // other case
             Case{"XReplyPort=1 ReplyPort=2", "ReplyPort", "2"},     // longer word
             Case{"XReplyPort=1", "ReplyPort", ""},
             Case{"TestType= Primary=1", "TestType", ""},                       // "=", a blank
             Case{"Primary=1 Data=", "Data", ""},                               // "=" at the end
             Case{"Data=\"/mnt/a folder\" Primary=1", "Data", "/mnt/a folder"}, // quoted
             Case{"Primary=0 Data=\"/mnt/open end", "Data", "/mnt/open end"},   // no closing quote
             Case{" ReplyPort=7", "ReplyPort", "7"},                            // a blank first
             Case{"ReplyPort=1 ReplyPort=2", "ReplyPort", "1"},                 // first counts
             Case{"ReplyPort =1", "ReplyPort", ""},                             // blank before "="
             Case{"Data=%41", "Data", "%41"},                                   // taken literally
         })
        EXPECT_EQ(GetParameter(c.source, c.name, "=", 0, " ", -1), c.expected)
            << c.source << " / " << c.name;
}

TEST(GetParameter, DecodesOnlyWhenTransformIsSet) {
    EXPECT_EQ(GetParameter("Data=a%20b", "Data", "=", 1, " ", -1), "a b");
    EXPECT_EQ(GetParameter("Data=a%20b", "Data", "=", 0, " ", -1), "a%20b");
}

TEST(GetParameter, PrefixesTheDelimiterOnlyForTrue) {
    // Without the blank in front a key is found inside a longer word too.
    EXPECT_EQ(GetParameter("XReplyPort=1", "ReplyPort", "=", 0, " ", 0), "1");
    EXPECT_EQ(GetParameter("XReplyPort=1", "ReplyPort", "=", 0, " ", 1), "1");
    EXPECT_EQ(GetParameter("XReplyPort=1", "ReplyPort", "=", 0, " ", -1), "");
}

} // namespace
