// Loading the tables from the settings and showing them in the four lists.
#include "MainWindowFixture.h"

#include <QGroupBox>

namespace {

using Tables = MainWindowFixture;

TEST_F(Tables, ListsBothSequencesWithSlotKeysPendingStateAndActionNumbers) {
    // Debug level 10 makes the window write the trace that the last two checks read; at a lower
    // level TraceText would lack the action counts.
    CoreTools::SetDebugLevel(10);
    settings_->UseAlternateSequence(true);
    EnableTest(true, 1, "");
    EnableTest(true, 3, "5");
    // The list keys show how slots are numbered: a primary test's key is its type number (types 1
    // and 3 give i1 and i3), and an alternate test's key is its type plus 7 (types 0 and 6 give i7
    // and i13).
    EnableTest(false, 0, "a..b");
    EnableTest(false, 6, "");
    AddAction(true, "P1", "/nowhere/p1");
    AddAction(true, "P2", "/nowhere/p2", "-x \"two words\"", true);
    // Action keys run on across both sequences: the two primary actions are i1 and i2, so the
    // alternate actions start at i3.
    for (const char* name : {"A1", "A2", "A3"})
        AddAction(false, name, std::string("/nowhere/") + name);
    ASSERT_TRUE(Load());

    auto pending = [](const char* key, const char* name) {
        return ListItem{key, name, "cog", "Test Pending"};
    };
    EXPECT_EQ(Items("lvwPrimaryTests"),
              (std::vector<ListItem>{pending("i1", "Network Location Available"),
                                     pending("i3", "Wait for Time")}));
    EXPECT_EQ(Items("lvwAlternateTests"),
              (std::vector<ListItem>{pending("i7", "Network Address Available"),
                                     pending("i13", "SQL Server Instance")}));
    EXPECT_EQ(Items("lvwPrimaryActions"),
              (std::vector<ListItem>{{"i1", "P1", "", ""}, {"i2", "P2", "", ""}}));
    EXPECT_EQ(
        Items("lvwAlternateActions"),
        (std::vector<ListItem>{{"i3", "A1", "", ""}, {"i4", "A2", "", ""}, {"i5", "A3", "", ""}}));

    auto* alternate = window_->findChild<QGroupBox*>("fraAlternate");
    EXPECT_TRUE(alternate->isVisible());
    // The window's width is the right edge of its last visible frame plus an 8-pixel margin; the
    // alternate frame is the last one here.
    EXPECT_EQ(window_->width(), alternate->geometry().right() + 1 + 8);
    EXPECT_EQ(StatusCaption(), "Checking Primary and Alternate tests");

    auto lines = LogLines();
    auto loaded = std::find(lines.begin(), lines.end(), "Load Test/Action Configuration");
    // Each action line shows the path, a space and the arguments, so an action without arguments
    // ends in " )". The block ends with an empty line.
    std::vector<std::string> expected = {
        "Load Test/Action Configuration",
        "Primary Test: Network Location Available ()",
        "Primary Test: Wait for Time (5)",
        "Primary Action: P1 (/nowhere/p1 ), Wait for action to complete is OFF",
        "Primary Action: P2 (/nowhere/p2 -x \"two words\"), Wait for action to complete is ON",
        "Alternate Test: Network Address Available (a..b)",
        "Alternate Test: SQL Server Instance ()",
        "Alternate Action: A1 (/nowhere/A1 ), Wait for action to complete is OFF",
        "Alternate Action: A2 (/nowhere/A2 ), Wait for action to complete is OFF",
        "Alternate Action: A3 (/nowhere/A3 ), Wait for action to complete is OFF",
        "Configuration Loaded",
        ""};
    // The slice below reads that many lines past the marker, so the marker must be found with
    // enough lines after it. A missing marker gives end(), and the difference 0 fails here first.
    ASSERT_GE(lines.end() - loaded, static_cast<long>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(loaded, loaded + expected.size()), expected);

    std::string trace = TraceText();
    // The checks fix how many times each count line occurs in the trace, once for the primary
    // count and three times for the alternate count.
    EXPECT_EQ(Occurrences(trace, "Primary Action Count2\r\n"), 1u);
    EXPECT_EQ(Occurrences(trace, "Alternate Action Count3\r\n"), 3u);
}

// A screen reader tells the states apart by their words, and reads the status line's text with
// its name.
TEST_F(Tables, StatesAndTheStatusLineHaveWordsForScreenReaders) {
    EnableTest(true, 1, "/nowhere");
    EnableTest(true, 3, "100");
    AddAction(true, "Missing", At("missing"));
    ASSERT_TRUE(Load());
    // Only type 3 gets a reply, so the two rows show different states: row 0 (i1) is still pending
    // and row 1 (i3) has passed.
    SendReply(QByteArray::fromStdString(ReplyMessage(3, true)));
    ASSERT_TRUE(SpinUntil([this] { return IconOf("lvwPrimaryTests", "i3") == "GREENTICK"; }));
    auto spoken = [this](const char* list, int row) {
        return window_->findChild<QTreeWidget*>(list)
            ->topLevelItem(row)
            ->data(1, Qt::AccessibleTextRole)
            .toString()
            .toStdString();
    };
    EXPECT_EQ(spoken("lvwPrimaryTests", 0), "Waiting");
    EXPECT_EQ(spoken("lvwPrimaryTests", 1), "Passed");
    EXPECT_EQ(spoken("lvwPrimaryActions", 0), "Not started");
    // A screen reader hears the status line's text as the description of a button named "Status".
    // The last two checks show that the description matches the caption.
    auto* status = window_->findChild<platform::qt::uHoverButton*>("cmdStatusCaption");
    EXPECT_EQ(status->accessibleName(), "Status");
    EXPECT_EQ(status->accessibleDescription().toStdString(), StatusCaption());
    EXPECT_EQ(StatusCaption(), "Checking Primary tests");
}

TEST_F(Tables, WithoutAnAlternateSequenceOnlyThePrimaryFrameShows) {
    CoreTools::SetDebugLevel(10);
    EnableTest(true, 2, "/mnt");
    // An alternate test stored while the alternate sequence is off loads nowhere: no list row, no
    // log line and no trace line mention it.
    EnableTest(false, 2, "/mnt"); // stored, but the alternate sequence is off
    AddAction(false, "A1", "/nowhere/A1");
    ASSERT_TRUE(Load());

    EXPECT_EQ(Items("lvwPrimaryTests").size(), 1u);
    EXPECT_TRUE(Items("lvwAlternateTests").empty());
    EXPECT_TRUE(Items("lvwAlternateActions").empty());
    auto* primary = window_->findChild<QGroupBox*>("fraPrimary");
    EXPECT_FALSE(window_->findChild<QGroupBox*>("fraAlternate")->isVisible());
    EXPECT_EQ(window_->width(), primary->geometry().right() + 1 + 8);
    EXPECT_EQ(StatusCaption(), "Checking Primary tests");
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("Alternate"), std::string::npos) << line;
    // The primary action count is traced even when it is 0, while no alternate count is traced at
    // all. The alternate action stored above is therefore not read.
    EXPECT_NE(TraceText().find("Primary Action Count0\r\n"), std::string::npos);
    EXPECT_EQ(TraceText().find("Alternate Action Count"), std::string::npos);
}

// A count edited by hand beyond what a sequence can hold loads as many actions as it holds; the
// log says so once, and the trace shows the count that was loaded.
TEST_F(Tables, ABrokenActionCountLoadsNoMoreActionsThanASequenceHolds) {
    CoreTools::SetDebugLevel(10);
    settings_->UseAlternateSequence(true);
    // Both counts are over the limit: 2147483647 is the largest int, and 100 is the smallest count
    // over 99. Each is cut to 99.
    settings_->ActionCount(true, 2147483647);
    settings_->ActionCount(false, 100);
    ASSERT_TRUE(Load());
    EXPECT_EQ(Items("lvwPrimaryActions").size(), 99u);
    EXPECT_EQ(Items("lvwAlternateActions").size(), 99u);

    EXPECT_EQ(CountLogLines("Primary Action Count 2147483647 is more than a sequence holds: the "
                            "first 99 actions are loaded"),
              1);
    EXPECT_EQ(CountLogLines("Alternate Action Count 100 is more than a sequence holds: the first "
                            "99 actions are loaded"),
              1);
    std::string trace = TraceText();
    // The trace shows the count that was loaded (99), never the stored one.
    EXPECT_NE(trace.find(" Primary Action Count99\r\n"), std::string::npos);
    EXPECT_EQ(trace.find("Primary Action Count2147483647"), std::string::npos);
    EXPECT_EQ(trace.find("Alternate Action Count100"), std::string::npos);
}

} // namespace
