// The Tests and Actions dialog's OK: the checks in their order with their messages and focus,
// what a save writes (Settings.ini, the credentials file, the event log), and Cancel; and the
// SQL Server button with its connection dialog.
#include "TestsAndActionsFixture.h"
#include "dialogs/TestsAndActionsRules.h"
#include "platform/FileStore.h"
#include "shared/EventLog.h"
#include "tests/support/FileReplacements.h"

#include <fcntl.h>
#include <sys/file.h>

#include <gmock/gmock.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A sequence with one action and the given tests ticked, each field left empty.
SequenceEntries Sequence(std::initializer_list<std::int32_t> ticked, int actions = 1) {
    // Entries whose other fields are left empty, so each ticked test fails its own check unless a
    // case fills it in.
    SequenceEntries entries;
    for (std::int32_t type : ticked)
        entries.Ticked[type] = true;
    entries.ActionCount = actions;
    return entries;
}

// Fills every test's field, so no test check fails and only the action count can stop the
// sequence.
SequenceEntries Filled(SequenceEntries entries) {
    entries.PingAddress = "host";
    entries.Seconds = "5";
    entries.Share = "/srv/share";
    entries.SqlServerConfigured = entries.DriveChosen = entries.AudioInChosen =
        entries.AudioOutChosen = true;
    return entries;
}

SequenceEntries WithSeconds(const std::string& seconds) {
    SequenceEntries entries = Sequence({TestWait});
    entries.Seconds = seconds;
    return entries;
}

// FirstFailedCheck is run on its own, without the dialog. The cases fix the order of the checks:
// the alternate sequence's need for a primary test comes first, then the tests of both sequences,
// and only then the actions of each.
TEST(TestsAndActionsChecks, TheFirstFailedCheckGivesItsMessageAndFocus) {
    using Focus = FailedCheck::Focus;
    const std::string pingMissing = " Test: You must enter an address to Ping!";
    const std::string secondsMissing = " Test: You must enter the number of seconds to wait for!";
    const std::string noActions = " Test: You have not entered any actions to perform!";
    SequenceEntries blankPing = Sequence({TestPing});
    // A single blank counts as an address, so only an empty address is refused.
    blankPing.PingAddress = " ";
    struct Case {
        const char* name;
        SequenceEntries primary;
        SequenceEntries alternate;
        bool alternateOn;
        std::optional<FailedCheck> failed;
    };
    // " 5s" passes because its leading number is read, while "0", "" and "soon" all fail. The ping
    // check comes before the share check. When the alternate sequence is off, none of it is
    // checked.
    for (const Case& c : {
             Case{"alternate on without a primary test", Sequence({}), Filled(Sequence({TestPing})),
                  true,
                  FailedCheck{"You must select at least 1 Primary test to use if you want to use "
                              "the Alternate Sequence"}},
             Case{"alternate off without a primary test", Sequence({}), Sequence({}), false, {}},
             Case{"ping",
                  Sequence({TestPing}),
                  {},
                  false,
                  FailedCheck{"Primary" + pingMissing, Focus::TestField, 0, TestPing}},
             Case{"a blank address passes", blankPing, {}, false, {}},
             Case{"seconds 0",
                  WithSeconds("0"),
                  {},
                  false,
                  FailedCheck{"Primary" + secondsMissing, Focus::TestField, 0, TestWait}},
             Case{"seconds empty",
                  WithSeconds(""),
                  {},
                  false,
                  FailedCheck{"Primary" + secondsMissing, Focus::TestField, 0, TestWait}},
             Case{"seconds not a number",
                  WithSeconds("soon"),
                  {},
                  false,
                  FailedCheck{"Primary" + secondsMissing, Focus::TestField, 0, TestWait}},
             Case{"seconds beginning with a number", WithSeconds(" 5s"), {}, false, {}},
             Case{"SQL Server",
                  Sequence({TestSqlServer}),
                  {},
                  false,
                  FailedCheck{"Primary Test: You must specify a valid SQL Server instance to check "
                              "for!",
                              Focus::TestField, 0, TestSqlServer}},
             Case{"share",
                  Sequence({TestFolder}),
                  {},
                  false,
                  FailedCheck{"Primary Test: You must enter the name of the share to check for!",
                              Focus::TestField, 0, TestFolder}},
             Case{"drive",
                  Sequence({TestDrive}),
                  {},
                  false,
                  FailedCheck{"Primary Test: You must select the drive letter to check for!",
                              Focus::TestField, 0, TestDrive}},
             Case{"audio in",
                  Sequence({TestWaveIn}),
                  {},
                  false,
                  FailedCheck{"Primary Test: You must select a Sound Device to check for!",
                              Focus::TestField, 0, TestWaveIn}},
             Case{"audio out",
                  Sequence({TestWaveOut}),
                  {},
                  false,
                  FailedCheck{"Primary Test: You must select a Sound Device to check for!",
                              Focus::TestField, 0, TestWaveOut}},
             Case{"ping before share",
                  Sequence({TestFolder, TestPing}),
                  {},
                  false,
                  FailedCheck{"Primary" + pingMissing, Focus::TestField, 0, TestPing}},
             Case{"an unticked test is not checked", Sequence({}), {}, false, {}},
             Case{"every alternate test before the actions", Filled(Sequence({TestPing}, 0)),
                  Sequence({TestPing}), true,
                  FailedCheck{"Alternate" + pingMissing, Focus::TestField, 1, TestPing}},
             Case{"alternate off: nothing of it is checked",
                  Filled(Sequence({TestPing})),
                  Sequence({TestPing}, 0),
                  false,
                  {}},
             Case{"primary without actions", Filled(Sequence({TestPing}, 0)), Sequence({}, 0), true,
                  FailedCheck{"Primary" + noActions, Focus::AddAction, 0}},
             Case{"alternate without actions", Filled(Sequence({TestPing})), Sequence({}, 0), true,
                  FailedCheck{"Alternate" + noActions, Focus::AddAction, 1}},
         }) {
        auto failed = FirstFailedCheck(c.primary, c.alternate, c.alternateOn);
        // A case that should pass must return nothing; if the presence differs, the rest of the
        // comparison makes no sense, so this case stops here.
        ASSERT_EQ(failed.has_value(), c.failed.has_value()) << c.name;
        if (!failed)
            continue;
        EXPECT_EQ(failed->Message, c.failed->Message) << c.name;
        EXPECT_EQ(failed->FocusOn, c.failed->FocusOn) << c.name;
        EXPECT_EQ(failed->Sequence, c.failed->Sequence) << c.name;
        // A test type is part of the expectation only when the focus goes to a test field.
        if (failed->FocusOn == Focus::TestField) {
            EXPECT_EQ(failed->TestType, c.failed->TestType) << c.name;
        }
    }
}

// Fixture for OK and Cancel on the Tests and Actions dialog, judged by the files a save can touch.
class TestsAndActionsOK : public TestsAndActionsFixture {
protected:
    // What a save may touch, to compare after a check failed or after Cancel.
    std::vector<std::string> Written() const {
        // Settings.ini, the credentials file and the event log file are gathered, to show that
        // nothing at all was written.
        return {ReadFile(SettingsFile()), ReadFile(At("etc/zelvane/credentials")),
                ReadFile(LogFile())};
    }
    // Ticks the primary SQL Server test and enters the server with the login sa and a password.
    void EnterSqlConnection(const std::string& server) {
        // The handler is registered before the button that opens the connection dialog is clicked.
        WhenShown<frmSqlConnection>([server](frmSqlConnection* sql) {
            TypeOver(sql, "txtServer", server);
            TypeOver(sql, "txtLogin", "sa");
            TypeOver(sql, "txtPassword", "s3cret");
            Click(sql, "cmdOK");
        });
        Tick(Box("chkSQLServer", 0));
        ClickOn(Button("cmdSQLConnection", 0));
    }
};

// A failed check shows its message, moves the focus and writes nothing.
TEST_F(TestsAndActionsOK, AFailedCheckWritesNothingAndFocusesTheField) {
    struct Case {
        const char* name;
        std::string settings;
        std::string message;
        std::string focus;
    };
    for (const Case& c : {
             // The three cases cover an empty ping address in the primary sequence, an alternate
             // drive missing from the list, and a primary sequence with no actions. Each names the
             // control expected to get focus.
             Case{"a ticked address left empty", "PrimaryTest0Enabled=1\r\n",
                  "Primary Test: You must enter an address to Ping!", "txtPingServer_0"},
             Case{"an alternate drive that is gone",
                  "PrimaryTest3Enabled=1\r\nPrimaryTest3Data=9\r\nUseAlternateSequence=1\r\n"
                  "AlternateTest2Enabled=1\r\nAlternateTest2Data=/mnt/gone\r\n",
                  "Alternate Test: You must select the drive letter to check for!", "cboDrive_1"},
             Case{"no actions", "PrimaryTest3Enabled=1\r\nPrimaryTest3Data=9\r\n",
                  "Primary Test: You have not entered any actions to perform!", "cmdAddAction_0"},
         }) {
        WriteSettings(c.settings);
        auto before = Written();
        // The boxes from the previous case are cleared, so this case sees only its own message.
        boxes_.shown.clear();
        Open();
        ClickOn(Button("cmdOK"));
        ASSERT_THAT(boxes_.Texts(), ElementsAre(c.message)) << c.name;
        // A failed check uses the exclamation icon, while a failed save uses the critical icon.
        EXPECT_EQ(boxes_.shown[0].icon, platform::MessageIcon::Exclamation);
        ASSERT_TRUE(dialog_->focusWidget()) << c.name;
        EXPECT_EQ(dialog_->focusWidget()->objectName().toStdString(), c.focus) << c.name;
        EXPECT_TRUE(dialog_->isVisible()) << c.name;
        // A refused OK does not count as a change.
        EXPECT_FALSE(dialog_->ChangesMade);
        EXPECT_EQ(Written(), before) << c.name;
    }
}

// Root's dialog saves a shared configuration, but the entry of the change goes where root's event
// log goes, never into a folder that a member named.
TEST_F(TestsAndActionsOK, AsRootTheChangeOfASharedConfigurationIsLoggedInTheDefaultFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    std::string membersFolder = At("member's logs");
    std::filesystem::create_directories(membersFolder);
    ASSERT_EQ(chown(membersFolder.c_str(), kOtherMember, kOtherMember), 0);
    MachineWideFolder(At("var/lib/Orvanta/Zelvane v1")); // shared
    // The log folder is machine-wide as well, so root's entry has a shared place to go.
    MachineWideFolder(LogFolder());
    WriteSettings("LogLocation=" + membersFolder +
                  "\r\nPrimaryTest3Enabled=1\r\nPrimaryTest3Data=10\r\nPrimaryActionCount=1\r\n"
                  "PrimaryAction1Name=Desk\r\n");
    Open();
    ClickOn(Button("cmdOK"));
    EXPECT_TRUE(dialog_->ChangesMade);
    EXPECT_THAT(LogLines(), ElementsAre("", "Tests and Actions Changed", ""));
    // The member's folder named in the settings receives nothing.
    EXPECT_TRUE(std::filesystem::is_empty(membersFolder));
}

TEST_F(TestsAndActionsOK, EnterInAFieldRunsTheChecks) {
    WriteSettings("PrimaryTest0Enabled=1\r\n");
    Open();
    // Return in a field runs the same checks as OK, so the empty ping address is reported.
    QTest::keyClick(Field("txtUNC", 0), Qt::Key_Return);
    EXPECT_THAT(boxes_.Texts(), ElementsAre("Primary Test: You must enter an address to Ping!"));
}

TEST_F(TestsAndActionsOK, CancelEscapeAndTheCloseBoxWriteNothing) {
    WriteSettings("PrimaryTest0Enabled=1\r\nPrimaryTest0Data=host\r\nPrimaryActionCount=1\r\n"
                  "PrimaryAction1Name=Desk\r\n");
    auto before = Written();
    struct Case {
        const char* name;
        std::function<void(QDialog&)> close;
    };
    for (const Case& c :
         {Case{"Cancel", [this](QDialog&) { ClickOn(Button("cmdCancel")); }},
          Case{"Escape", [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
          Case{"close box", [](QDialog& dialog) { dialog.close(); }}}) {
        frmTestsAndActions& dialog = Open();
        // The dialog is edited before each close: a test is ticked, a time is typed and an action
        // is deleted.
        Tick(Box("chkTime", 0));
        TypeOver(Field("txtTime", 0), "12");
        Actions(0)->setCurrentRow(0);
        ClickOn(Button("cmdActionDelete", 0));
        c.close(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        // None of these ways of closing counts as a change or writes a file.
        EXPECT_FALSE(dialog.ChangesMade) << c.name;
        EXPECT_EQ(Written(), before) << c.name;
    }
}

// Every value of both sequences is written, in order: an alternate sequence that is off too,
// the SQL Server connection of each sequence, then one log entry.
TEST_F(TestsAndActionsOK, OKWritesBothSequencesTheConnectionsAndOneLogEntry) {
    WriteSettings("PrimaryActionCount=3\r\n"
                  "PrimaryAction1Name=Desk\r\nPrimaryAction1Data=/opt/desk\r\n"
                  "PrimaryAction1WaitFor=1\r\n"
                  "PrimaryAction2Name=POS\r\nPrimaryAction2Data=/opt/pos\r\n"
                  "PrimaryAction3Name=Report\r\nPrimaryAction3Data=/opt/report\r\n"
                  "PrimaryAction3CommandLine=--daily\r\n"
                  "AlternateTest0Data=unticked address\r\n"
                  "AlternateTest4Enabled=1\r\nAlternateTest4Data=Desk Speakers\r\n"
                  "AlternateActionCount=1\r\nAlternateAction1Name=Backup\r\n");
    frmTestsAndActions& dialog = Open();
    Tick(Box("chkPing", 0));
    TypeOver(Field("txtPingServer", 0), "10.0.0.1");
    Tick(Box("chkDrive", 0));
    // The drive list's fourth entry is chosen.
    List("cboDrive", 0)->setCurrentIndex(3);
    // The primary connection is entered through its own dialog; the field then shows the server.
    EnterSqlConnection("127.0.0.1,1433");
    EXPECT_EQ(Field("txtSQLServer", 0)->text(), "127.0.0.1,1433");
    Actions(0)->setCurrentRow(1);
    ClickOn(Button("cmdActionDelete", 0));
    // Deleting the second action moves Report into second place before OK is pressed.
    ClickOn(Button("cmdOK"));
    EXPECT_THAT(boxes_.Texts(), IsEmpty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.ChangesMade);
    // Values written with their defaults are removed; new ones follow in the order of writing;
    // the numbers above the new action count stay.
    EXPECT_THAT(Lines(ReadFile(SettingsFile())),
                ElementsAre("[General]", "PrimaryActionCount=2", "PrimaryAction1Name=Desk",
                            "PrimaryAction1Data=/opt/desk", "PrimaryAction1WaitFor=1",
                            "PrimaryAction2Name=Report", "PrimaryAction2Data=/opt/report",
                            "PrimaryAction3Name=Report", "PrimaryAction3Data=/opt/report",
                            "PrimaryAction3CommandLine=--daily",
                            "AlternateTest0Data=unticked address", "AlternateTest4Enabled=1",
                            "AlternateTest4Data=Desk Speakers", "AlternateActionCount=1",
                            "AlternateAction1Name=Backup", "PrimaryTest0Enabled=1",
                            "PrimaryTest6Enabled=1", "PrimaryTest2Enabled=1",
                            "PrimaryTest0Data=10.0.0.1", "PrimaryTest2Data=/mnt/nas",
                            "PrimaryAction2CommandLine=--daily", "AlternateTest2Data=/mnt/nas",
                            "[Primary]", "Server=127.0.0.1,1433", "Login=sa", "Enabled=1"));
    // The password goes into the credentials file under the primary sequence's key. Settings.ini
    // holds only the server, the login and Enabled.
    EXPECT_THAT(Lines(ReadFile(At("etc/zelvane/credentials"))),
                ElementsAre("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Zelvane v1\\Primary]",
                            "Secret=733363726574"));
    // The whole save produces one log entry.
    EXPECT_THAT(LogLines(), ElementsAre("", "Tests and Actions Changed", ""));
}

// The whole save is one change of Settings.ini (and one of the credentials file), however many
// values it holds.
TEST_F(TestsAndActionsOK, OKChangesTheSettingsFileOnce) {
    std::string settings =
        "PrimaryTest3Enabled=1\r\nPrimaryTest3Data=10\r\nPrimaryActionCount=20\r\n";
    // Twenty actions give a save with many values.
    for (int n = 1; n <= 20; ++n)
        settings += "PrimaryAction" + std::to_string(n) + "Name=A" + std::to_string(n) + "\r\n";
    WriteSettings(settings);
    Open();
    TypeOver(Field("txtTime", 0), "20");
    // Removing the first action ten times leaves A11 at the top.
    for (int n = 0; n < 10; ++n) {
        Actions(0)->setCurrentRow(0);
        ClickOn(Button("cmdActionDelete", 0));
    }
    // Counting starts after the setup writes, so only the save done by OK is counted.
    FileReplacements replacements(SettingsFile());
    ClickOn(Button("cmdOK"));
    EXPECT_TRUE(dialog_->ChangesMade);
    // However many values change, the settings file is replaced once.
    EXPECT_EQ(replacements.Count(), 1);
    EXPECT_THAT(Lines(ReadFile(SettingsFile())), Contains("PrimaryAction1Name=A11"));
}

// A save that cannot be written is reported with the file and the reason; the dialog stays open
// with everything typed, nothing of the save remains (the password, stored first, is put back)
// and no change is logged. A member's link at the settings file's place is tried when the test
// runs as root.
TEST_F(TestsAndActionsOK, ASaveThatFailsSaysWhyAndKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        std::string file;
        std::string reason;
        // spoil makes the file unwritable before OK, and mend undoes that afterwards; the default
        // does nothing.
        std::function<void()> spoil;
        std::function<void()> mend = [] {};
    };
    std::optional<HoldingChild> writer; // another writer that hangs while it holds the lock
    // The child process calls held() from inside UpdateFile's callback, so it keeps the settings
    // file's lock until writer is reset.
    auto lockHeld = [&] {
        writer.emplace([this](const HoldingChild::Held& held) {
            platform::UpdateFile(SettingsFile(), [&](std::string&) {
                held();
                return false;
            });
        });
        ASSERT_TRUE(writer->Holding());
    };
    const std::string credentials = At("etc/zelvane/credentials");
    // A directory is made at the file's place, which gives the "not a regular file" failure.
    auto folder = [](const std::string& file) {
        return [file] { std::filesystem::create_directories(file); };
    };
    std::vector<Case> cases = {
        {"the settings file", SettingsFile(), "not a regular file", folder(SettingsFile())},
        {"the credentials file", credentials, "not a regular file", folder(credentials)},
        {"the settings file's lock held too long by another writer", SettingsFile(),
         "another process has been writing it for too long; try again later", lockHeld,
         [&] { writer.reset(); }}};
    // Only root can plant a link owned by another member.
    if (geteuid() == 0)
        cases.push_back({"a member's link at the settings file's place", SettingsFile(),
                         "a link that another user made", [this] {
                             MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"));
                             ASSERT_TRUE(PlantLink(At("elsewhere"), SettingsFile(), kOtherMember));
                         }});
    for (const Case& c : cases) {
        // Each case starts from fresh settings and no credentials, since the previous case saved
        // both.
        std::filesystem::remove_all(SettingsFile());
        std::filesystem::remove_all(At("etc/zelvane"));
        WriteSettings("PrimaryTest3Enabled=1\r\nPrimaryTest3Data=10\r\nPrimaryActionCount=2\r\n"
                      "PrimaryAction1Name=Desk\r\nPrimaryAction2Name=POS\r\n");
        boxes_.shown.clear();
        frmTestsAndActions& dialog = Open();
        TypeOver(Field("txtTime", 0), "20");
        EnterSqlConnection("db1");
        Actions(0)->setCurrentRow(0);
        ClickOn(Button("cmdActionDelete", 0));
        // The settings text is recorded after the edits, before any write by OK.
        std::string before = ReadFile(SettingsFile());
        // The file is removed first, so spoil can put a directory or a link in its place.
        std::filesystem::remove(c.file);
        c.spoil();

        ClickOn(Button("cmdOK"));
        ASSERT_THAT(boxes_.Texts(), ElementsAre("The settings could not be saved.\n\nThe file " +
                                                c.file + " cannot be written: " + c.reason + "."))
            << c.name;
        // A failed save uses the critical icon.
        EXPECT_EQ(boxes_.shown[0].icon, platform::MessageIcon::Critical);
        EXPECT_TRUE(dialog.isVisible()) << c.name;
        EXPECT_FALSE(dialog.ChangesMade) << c.name;
        EXPECT_EQ(Field("txtTime", 0)->text(), "20") << c.name;
        EXPECT_EQ(Field("txtSQLServer", 0)->text(), "db1") << c.name;
        EXPECT_THAT(Items(Actions(0)), ElementsAre("POS")) << c.name;
        EXPECT_THAT(LogLines(), IsEmpty()) << c.name;
        // When the credentials file fails, Settings.ini is left exactly as it was.
        if (c.file == credentials) {
            EXPECT_EQ(ReadFile(SettingsFile()), before) << c.name;
        } else {
            // When the settings file fails, the password written first does not remain, and
            // nothing is created through the planted link.
            EXPECT_FALSE(std::filesystem::exists(credentials)) << c.name;
            EXPECT_FALSE(std::filesystem::exists(At("elsewhere"))) << c.name;
        }

        // Once the file can be written again, the same OK saves what was typed.
        c.mend();
        // The directory or link is removed, so the same dialog's OK can write again.
        std::filesystem::remove_all(c.file);
        ClickOn(Button("cmdOK"));
        EXPECT_TRUE(dialog.ChangesMade) << c.name;
        EXPECT_THAT(Lines(ReadFile(SettingsFile())), Contains("PrimaryTest3Data=20")) << c.name;
        EXPECT_THAT(LogLines(), ElementsAre("", "Tests and Actions Changed", "")) << c.name;
        // The log folder is emptied, so the next case's LogLines starts with no entries.
        std::filesystem::remove_all(LogFolder());
        std::filesystem::create_directories(LogFolder());
    }
}

// A user who may only read the settings file locks it (flock, as writers once locked it): that
// holds no writer, so OK saves at once, while the user still holds it.
TEST_F(TestsAndActionsOK, AUserWhoMayOnlyReadTheSettingsHoldsUpNoSave) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Shared configuration folder with mode 02755.
    MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"), 02755);
    WriteSettings("PrimaryTest3Enabled=1\r\nPrimaryTest3Data=10\r\nPrimaryActionCount=1\r\n"
                  "PrimaryAction1Name=Desk\r\n");
    // Other users can only read the settings file.
    ASSERT_EQ(chmod(SettingsFile().c_str(), 0644), 0);
    // The child switches to nobody, opens the file read-only and takes an exclusive flock. It
    // calls held() only if all three steps succeed.
    HoldingChild reader([this](const HoldingChild::Held& held) {
        int fd = -1;
        if (BecomeNobody() && (fd = open(SettingsFile().c_str(), O_RDONLY)) >= 0 &&
            flock(fd, LOCK_EX) == 0)
            held();
    });
    // The test does not go on until the child reports that it holds the flock.
    ASSERT_TRUE(reader.Holding());
    frmTestsAndActions& dialog = Open();
    TypeOver(Field("txtTime", 0), "20");

    // OK saves at once and closes, with no message, even though the reader's flock is still held.
    ClickOn(Button("cmdOK"));
    EXPECT_TRUE(dialog.ChangesMade);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_THAT(boxes_.Texts(), IsEmpty());
    EXPECT_THAT(Lines(ReadFile(SettingsFile())), Contains("PrimaryTest3Data=20"));
    EXPECT_TRUE(reader.Holding()) << "the save waited for the reader to let go";
}

} // namespace
