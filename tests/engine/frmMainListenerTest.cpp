// The reply listener: which messages mark which slot, and when a sequence completes.
#include "MainWindowFixture.h"

#include <random>

namespace {

using Listener = MainWindowFixture;

std::vector<std::string> SuccessLines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.starts_with("Test Success: ") || line.starts_with("All "))
            found.push_back(line);
    return found;
}

TEST_F(Listener, MessagesMarkTheSlotOfTheirSequenceAndType) {
    settings_->UseAlternateSequence(true);
    EnableTest(true, 0, "a..b");
    EnableTest(true, 1, "/nowhere");
    EnableTest(false, 1, "/nowhere");
    EnableTest(false, 3, "100");
    AddAction(true, "Primary", Script("primary"));
    ASSERT_TRUE(Load());

    struct Case {
        const char* name;
        QByteArray message;
        const char* list;
        const char* key;
    };
    const Case cases[] = {
        {"alternate",
         QByteArray("SUCCESS\x17"
                    "1\x17"
                    "0"),
         "lvwAlternateTests", "i8"},
        {"primary as 1.0",
         QByteArray("SUCCESS\x17"
                    "0\x17"
                    "1.0"),
         "lvwPrimaryTests", "i0"},
        {"any other flag is alternate",
         QByteArray("SUCCESS\x17"
                    "3\x17"
                    "2"),
         "lvwAlternateTests", "i10"},
    };
    for (const Case& c : cases) {
        SendReply(c.message);
        EXPECT_TRUE(SpinUntil([&] { return IconOf(c.list, c.key) == "GREENTICK"; })) << c.name;
    }
    EXPECT_NE(IconOf("lvwPrimaryTests", "i1"), "GREENTICK");
    SendReply(QByteArray("SUCCESS\x17"
                         "1\x17"
                         "01"));
    ASSERT_TRUE(SpinUntil([this] { return CountLogLines("Primary action sequence finished"); }));

    EXPECT_EQ(SuccessLines(LogLines()),
              (std::vector<std::string>{"Test Success: Alternate Network Location Available",
                                        "Test Success: Primary Network Address Available",
                                        "Test Success: Alternate Wait for Time",
                                        "All Alternate Tests Complete.  Alternate Sequence Start "
                                        "in 30 seconds",
                                        "Test Success: Primary Network Location Available",
                                        "All Primary Tests Complete"}));
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start primary"});
}

TEST_F(Listener, MalformedAndRandomDataMarksNothing) {
    EnableTest(true, 1, "/nowhere");
    ASSERT_TRUE(Load());

    std::vector<QByteArray> messages = {
        "SUCCESS",
        QByteArray("SUCCESS\x17"),
        QByteArray("SUCCESS\x17"
                   "1"),
        "success\x17"
        "1\x17"
        "1",
        QByteArray(" SUCCESS\x17"
                   "1\x17"
                   "1"),
        QByteArray("\x17\x17\x17"),
        QByteArray(1, '\0'),
        QByteArray(70000, 'S'),
    };
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        QByteArray noise(1 + static_cast<int>(random() % 300), '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        messages.push_back(noise);
    }
    for (const QByteArray& message : messages)
        SendReply(message);
    // A message split over two receives is not put together either: the listener closes the
    // connection after the first.
    int split = ConnectOnLoopback(ReplyPort());
    ASSERT_EQ(send(split, "SUCC", 4, MSG_NOSIGNAL), 4);
    ASSERT_TRUE(SpinUntil([split] {
        char byte;
        return recv(split, &byte, 1, MSG_DONTWAIT) == 0;
    }));
    (void)send(split,
               "ESS\x17"
               "1\x17"
               "1",
               7, MSG_NOSIGNAL);
    close(split);
    Spin(300);

    EXPECT_NE(IconOf("lvwPrimaryTests", "i1"), "GREENTICK");
    EXPECT_TRUE(SuccessLines(LogLines()).empty());
    SendReply(QByteArray::fromStdString(ReplyMessage(1, true)));
    EXPECT_TRUE(SpinUntil([this] { return CountLogLines("All Primary Tests Complete") == 1; }));
}

TEST_F(Listener, ClosedConnectionsAreReleased) {
    EnableTest(true, 1, "/nowhere");
    ASSERT_TRUE(Load());
    for (int i = 0; i < 50; ++i)
        SendReply(QByteArray::fromStdString(ReplyMessage(1, true)));
    // The first finishes the test; the others finish nothing and change nothing.
    ASSERT_TRUE(SpinUntil([this] { return CountLogLines("All Primary Tests Complete") == 1; }));
    EXPECT_TRUE(
        SpinUntil([this] { return window_->findChild<ReplyListener*>()->ConnectionCount() == 0; }));
    EXPECT_EQ(CountLogLines("Test Success: Primary Network Location Available"), 1);
    EXPECT_EQ(CountLogLines("Starting Primary action sequence"), 1);
}

} // namespace
