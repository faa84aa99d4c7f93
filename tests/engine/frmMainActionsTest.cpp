// Starting the actions of a sequence, the alternate countdown and the banner.
#include "MainWindowFixture.h"
#include "platform/FileStatus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

namespace {

using Actions = MainWindowFixture;

TEST_F(Actions, AMissingProgramGivesErrorsAndLaterActionsStillStart) {
    // The first action names a file that does not exist, and the second is waited for. A launch
    // failure marks only its own row with a cross and does not stop the sequence. The record holds
    // only the line the present script writes, and because the sequence ended with errors the
    // window is left unminimised.
    AddAction(true, "Missing", At("scripts/missing"));
    AddAction(true, "Present", Script("present"), "", true);
    ASSERT_TRUE(Load()); // no primary test: the actions start at once

    EXPECT_EQ(IconOf("lvwPrimaryActions", "i1"), "REDCROSS");
    EXPECT_EQ(IconOf("lvwPrimaryActions", "i2"), "GREENTICK");
    EXPECT_EQ(Record(), std::vector<std::string>{"start present"});
    EXPECT_EQ(CountLogLines("Primary action sequence finished WITH ERRORS"), 1);
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_EQ(StatusCaption(), "Primary Sequence Started");
}

// An argument vector cannot carry a NUL byte: an action holding one is not started at all
// (its program would get its arguments cut short, or another program would start), and the log
// shows the byte visibly.
TEST_F(Actions, AnActionHoldingANulByteFailsToLaunch) {
    // Raised so that the launch attempts reach the trace that the last check counts in.
    CoreTools::SetDebugLevel(10);
    std::string held = Script("held");
    // The explicit length of 7 keeps the embedded NUL in the string; built from the bare literal,
    // the argument would end at "one".
    AddAction(true, "Argument", held, std::string("one\0two", 7));
    // The length of 8 puts the NUL inside the program path itself, with "ignored" after it, so
    // this time the byte sits in the program rather than in its argument.
    AddAction(true, "Program", held + std::string("\0ignored", 8));
    AddAction(true, "Present", Script("present"), "", true);
    ASSERT_TRUE(Load());

    EXPECT_EQ(IconOf("lvwPrimaryActions", "i1"), "REDCROSS");
    EXPECT_EQ(IconOf("lvwPrimaryActions", "i2"), "REDCROSS");
    EXPECT_EQ(IconOf("lvwPrimaryActions", "i3"), "GREENTICK");
    // Neither action holding the byte ran, so only the third script left a line in the record.
    EXPECT_EQ(Record(), std::vector<std::string>{"start present"});
    EXPECT_EQ(CountLogLines("Primary action sequence finished WITH ERRORS"), 1);
    // The log writes the argument's NUL as the two characters ^@, so the argument "one\0two"
    // appears as "one^@two".
    EXPECT_EQ(CountLogLines("Primary Action: Argument (" + held +
                            " one^@two), Wait for action to complete is OFF"),
              1);
    // Besides being written as ^@, the byte must not reach the log file raw anywhere.
    EXPECT_EQ(ReadFile(LogFile()).find('\0'), std::string::npos);
    // Exactly the two actions holding the byte are traced as failing to launch; the third is not.
    EXPECT_EQ(Occurrences(TraceText(), "Failed to Launch"), 2u);
}

// Root starts nothing that another user could have named: each action shows its cross, the
// window stays, and a box says why.
TEST_F(Actions, AsRootAConfigurationThatAnotherUserOwnsStartsNoAction) {
    // Handing the settings file to another user and starting actions as root both need an
    // effective user ID of 0.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    AddAction(true, "First", Script("first"));
    AddAction(true, "Second", Script("second"));
    // Gives the settings file to a user and group other than root, so the configuration is owned
    // by someone else.
    ASSERT_EQ(chown(SettingsFile().c_str(), 65534, 65534), 0);
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Load());

    EXPECT_EQ(IconOf("lvwPrimaryActions", "i1"), "REDCROSS");
    EXPECT_EQ(IconOf("lvwPrimaryActions", "i2"), "REDCROSS");
    EXPECT_FALSE(window_->isMinimized());
    // One box covers the whole configuration, not one box per action.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("The programs that \"" + SettingsFile() +
                                                "\" names are not started: "))
        << boxes.shown[0].text;
    EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Exclamation);
    // The box text is logged on two lines, as many lines as there are actions.
    EXPECT_EQ(CountLogLines(boxes.shown[0].text), 2);
    // Neither script ran, so nothing was recorded.
    EXPECT_TRUE(Record().empty());
}

// The trace says why each action failed to launch, after the words it has always had.
TEST_F(Actions, AnActionThatFailsToLaunchSaysWhyInTheTrace) {
    CoreTools::SetDebugLevel(10);
    WriteFile(At("scripts/plain"), "#!/bin/sh\n");
    // The file starts with a shebang but mode 0644 sets no execute bit, so it exists yet cannot be
    // run.
    ASSERT_EQ(chmod(At("scripts/plain").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::string program;
        std::string traced; // after "Launching <program>, "
    };
    // A missing file and a name not found on the PATH both end in "not found". A file without an
    // execute bit and a directory both end in "not executable". Only the real script launches.
    const Case cases[] = {
        {"a missing file", At("scripts/missing"), "Failed to Launch: not found"},
        {"a name on no folder of the PATH", "zelvane-missing-program",
         "Failed to Launch: not found"},
        {"a file that may not be run", At("scripts/plain"), "Failed to Launch: not executable"},
        {"a folder", At("scripts"), "Failed to Launch: not executable"},
        {"a script", Script("present"), "Launched OK"},
    };
    for (const Case& c : cases)
        AddAction(true, c.name, c.program, "", true);
    ASSERT_TRUE(Load());

    std::string trace = TraceText();
    for (const Case& c : cases) {
        // Each launch writes a line ending in ", " and CRLF; the outcome is on the line after it.
        size_t launching = trace.find("Launching " + c.program + ", \r\n");
        ASSERT_NE(launching, std::string::npos) << c.name;
        // The + 2 steps over the CRLF. For "Launching x, \r\nA Failed\r\n", next points at "A",
        // and the substring runs up to the following CRLF, giving "A Failed".
        size_t next = trace.find("\r\n", launching) + 2;
        std::string line = trace.substr(next, trace.find("\r\n", next) - next);
        // Only the end of the line is compared, because the text before the outcome is not fixed
        // by this test.
        EXPECT_TRUE(line.ends_with(" " + c.traced)) << c.name << ": " << line;
    }
}

// Root starts no program that anyone else can change, as sshd and cron judge their files: such an
// action fails as a missing program does, and the event log names the file, its owner and the
// remedy. Root's own program in root's own folders starts.
TEST_F(Actions, AsRootAProgramThatOthersCanChangeFailsAsAMissingOne) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    CoreTools::SetDebugLevel(10);
    const std::string member = platform::UserName(kOtherMember);
    std::string membersProgram = Script("member's");
    // The first program belongs to another user outright.
    ASSERT_EQ(chown(membersProgram.c_str(), kOtherMember, kOtherMember), 0);
    std::string groupsProgram = Script("group's");
    ASSERT_EQ(chown(groupsProgram.c_str(), 0, kTestGroup), 0);
    // The second program is root's, but mode 0775 lets its group write it.
    ASSERT_EQ(chmod(groupsProgram.c_str(), 0775), 0);
    std::string inMembersFolder = At("member/run");
    WriteFile(inMembersFolder, ReadFile(membersProgram));
    ASSERT_EQ(chmod(inMembersFolder.c_str(), 0755), 0);
    // The third program is a root-owned copy with mode 0755, but its folder belongs to the other
    // user, so the folders above the file are judged as well.
    ASSERT_EQ(chown(At("member").c_str(), kOtherMember, kOtherMember), 0);
    std::string link = At("scripts/link");
    // The fourth program is a link to the member's program.
    ASSERT_EQ(symlink(membersProgram.c_str(), link.c_str()), 0);
    struct Case {
        std::string program;
        std::string owner;
        std::string why; // "" when it starts
    };
    // For the link, both the owner and the reason name its target file, not the link, so a link is
    // judged by what it points at.
    const Case cases[] = {
        {membersProgram, member,
         "the file \"" + membersProgram + "\" belongs to the user " + member},
        {groupsProgram, "root",
         "the file \"" + groupsProgram + "\" is writable by the group " +
             platform::GroupName(kTestGroup)},
        {inMembersFolder, "root",
         "the folder \"" + At("member") + "\" belongs to the user " + member},
        {link, member, "the file \"" + membersProgram + "\" belongs to the user " + member},
        {Script("root's"), "root", ""},
    };
    for (const Case& c : cases)
        AddAction(true, c.program, c.program, "", true);
    ASSERT_TRUE(Load());

    // Of the five actions, only root's own script ran.
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start root's"});
    EXPECT_EQ(CountLogLines("Primary action sequence finished WITH ERRORS"), 1);
    EXPECT_FALSE(window_->isMinimized());
    std::string trace = TraceText();
    // Case n is action row i(n+1), because the actions were added in the order of the cases.
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        EXPECT_EQ(IconOf("lvwPrimaryActions", "i" + std::to_string(n + 1)),
                  c.why.empty() ? "GREENTICK" : "REDCROSS")
            << c.program;
        // An empty reason means the program starts, so this refusal line must be absent from the
        // log; every other case must log it exactly once.
        std::string refusal =
            "The program \"" + c.program + "\" (owner " + c.owner +
            ") is not started as root: " + c.why +
            ". Root starts a program only when the file and every folder above it belong to root "
            "and only root may write them: an administrator gives them to root (\"sudo chown "
            "root:\", \"sudo chmod go-w\") or names a copy in a folder of root's, such as "
            "/usr/local/bin";
        EXPECT_EQ(CountLogLines(refusal), c.why.empty() ? 0 : 1) << c.program;
    }
    // Each of the four refused programs leaves this reason in the trace.
    EXPECT_EQ(Occurrences(trace, "Failed to Launch: refused for its owner"), 4u);
}

TEST_F(Actions, ASequenceWithoutErrorsMinimisesTheWindow) {
    // Spaces outside quotes split the arguments and the quotes are removed, giving "first" and
    // "second word".
    AddAction(true, "One", Script("one"), "first \"second word\"", true);
    ASSERT_TRUE(Load());

    EXPECT_EQ(Record(), (std::vector<std::string>{"start one", "arg first", "arg second word"}));
    auto lines = LogLines();
    ASSERT_GE(lines.size(), 5u);
    // The log's last five lines show the sequence starting straight after the tests, because no
    // primary tests are enabled; the empty string is a blank log line.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string>{
                  "Start Tests", "", "No Primary Tests, so effectively all Complete",
                  "Starting Primary action sequence", "Primary action sequence finished"}));
    EXPECT_TRUE(window_->isMinimized());
}

TEST_F(Actions, TheCountdownStartsTheAlternateActionsUnderTheBanner) {
    // With a delay of 0 the alternate countdown ends at once, as soon as the alternate tests count
    // as complete.
    settings_->UseAlternateSequence(true);
    settings_->AlternateSequenceDelay(0);
    EnableTest(true, 3, "100"); // the primary sequence cannot complete (no runner starts)
    AddAction(true, "Primary", Script("primary"));
    AddAction(false, "Alternate", Script("alternate"));
    ASSERT_TRUE(Load());
    // No alternate tests are enabled, so the countdown starts at load and its log line shows the
    // delay of 0.
    EXPECT_EQ(CountLogLines("No Alternate Tests, so effectively all complete.  Alternate "
                            "Sequence Start in 0 seconds"),
              1);

    // Waits until the alternate sequence has logged its end.
    ASSERT_TRUE(SpinUntil([this] { return CountLogLines("Alternate action sequence finished"); }));
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start alternate"});
    EXPECT_EQ(StatusCaption(), "Alternate Sequence Started");
    QWidget* banner = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "frmAlternateActive" && window->isVisible())
            banner = window;
    ASSERT_NE(banner, nullptr);
    // The banner is fixed at 284 by 26 pixels.
    EXPECT_EQ(banner->size(), QSize(284, 26));
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::right() is the width minus 1, hence the + 1. On a 1920-pixel-wide screen at x 0 this
    // gives 1920 - 284 - 100 = 1536, so the banner's right edge stands 100 pixels in from the
    // screen's right edge, at its top.
    EXPECT_EQ(banner->pos(), QPoint(screen.right() + 1 - 284 - 100, screen.top()));
    EXPECT_EQ(banner->findChild<QLabel*>("lblAlternateWarning")->text(),
              "Alternate Configuration is Active!");
    // The banner is kept above other windows.
    EXPECT_TRUE(banner->windowFlags() & Qt::WindowStaysOnTopHint);

    // A primary reply that was already on its way starts the primary actions as well, and
    // closes the banner.
    SendReply(QByteArray::fromStdString(ReplyMessage(3, true)));
    ASSERT_TRUE(SpinUntil([this] { return CountLogLines("Primary action sequence finished"); }));
    // Once the primary sequence has finished, no visible banner is left.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->objectName() == "frmAlternateActive" && window->isVisible());
}

TEST_F(Actions, TheCountdownShowsTheSecondsLeftAndAPrimaryCompletionStopsIt) {
    settings_->UseAlternateSequence(true);
    settings_->AlternateSequenceDelay(30);
    EnableTest(true, 3, "100");
    AddAction(false, "Alternate", Script("alternate"));
    ASSERT_TRUE(Load());

    // Waits for the countdown caption to appear.
    ASSERT_TRUE(SpinUntil([this] { return StatusCaption().starts_with("Alternate Sequence"); }));
    // Reads the number after the fixed prefix; "Alternate Sequence Start in 28 seconds" gives 28.
    int seconds =
        std::stoi(StatusCaption().substr(std::string("Alternate Sequence Start in ").size()));
    // Some seconds may pass between load and reading the caption, so any value from 25 to 30 is
    // accepted.
    EXPECT_TRUE(seconds >= 25 && seconds <= 30) << StatusCaption();
    SendReply(QByteArray::fromStdString(ReplyMessage(3, true)));
    ASSERT_TRUE(SpinUntil([this] { return CountLogLines("Primary action sequence finished"); }));
    // 1.2 seconds is long enough for at least one more countdown tick, which would show here if
    // the countdown were still running.
    Spin(1200);
    EXPECT_EQ(StatusCaption(), "Primary Sequence Started");
    EXPECT_EQ(CountLogLines("Starting Alternate action sequence"), 0);
}

} // namespace
