// The Tests and Actions dialog: loading a hand-written Settings.ini, the enabling rule, the key
// filters, the checks of OK and what it writes, Cancel, and the two test buttons.
#include "TestsAndActionsFixture.h"
#include "dialogs/TestsAndActionsRules.h"
#include "shared/toolkit/DialogTools.h"

#include <QClipboard>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives these tests a name of their own; opening the dialog and finding its controls by name and
// sequence index (0 primary, 1 alternate) come from the fixture.
class TestsAndActions : public TestsAndActionsFixture {};

TEST_F(TestsAndActions, LoadsBothSequencesFromTheSettings) {
    // The keys come out of number order and with CRLF line ends, PrimaryTest5 has data but no
    // Enabled key, and AlternateActionCount is 3 with only one name given; the SQL server name
    // sits apart, under a [Primary] section.
    WriteSettings("UseAlternateSequence=1\r\n"
                  "PrimaryTest0Enabled=1\r\nPrimaryTest0Data=server one\r\n"
                  "PrimaryTest3Enabled=1\r\nPrimaryTest3Data=30\r\n"
                  "PrimaryTest1Enabled=1\r\nPrimaryTest1Data=/srv/share\r\n"
                  "PrimaryTest2Enabled=1\r\nPrimaryTest2Data=/media/u/STICK\r\n"
                  "PrimaryTest4Enabled=1\r\nPrimaryTest4Data=desk speakers\r\n"
                  "PrimaryTest5Data=Gone Mic\r\nPrimaryTest6Enabled=1\r\n"
                  "PrimaryActionCount=2\r\nPrimaryAction1Name=Desk\r\nPrimaryAction2Name=POS\r\n"
                  "AlternateTest0Data=backup\r\n"
                  "AlternateTest2Enabled=1\r\nAlternateTest2Data=/MNT/NAS\r\n"
                  "AlternateTest5Data=desk MICROPHONE\r\n"
                  "AlternateActionCount=3\r\nAlternateAction1Name=Backup POS\r\n"
                  "[Primary]\r\nServer=db1\\SALES\r\n");
    Open();
    EXPECT_TRUE(Get<QCheckBox>("chkEnableAlternate")->isChecked());
    struct Tick {
        const char* box;
        int index;
        bool ticked;
    };
    // From the data checked below, test 0 is ping, 1 the share, 2 the drive, 3 time, 4 audio out
    // and 5 audio in, which leaves test 6 as the SQL server box; audio in stays unticked because
    // only its data was stored.
    for (const Tick& t :
         {Tick{"chkPing", 0, true}, Tick{"chkTime", 0, true}, Tick{"chkSQLServer", 0, true},
          Tick{"chkUNC", 0, true}, Tick{"chkDrive", 0, true}, Tick{"ChkAudioIn", 0, false},
          Tick{"chkAudioOut", 0, true}, Tick{"chkPing", 1, false}, Tick{"chkDrive", 1, true},
          Tick{"ChkAudioIn", 1, false}})
        EXPECT_EQ(Box(t.box, t.index)->isChecked(), t.ticked) << t.box << t.index;
    EXPECT_EQ(Field("txtPingServer", 0)->text(), "server one");
    EXPECT_EQ(Field("txtTime", 0)->text(), "30");
    EXPECT_EQ(Field("txtUNC", 0)->text(), "/srv/share");
    EXPECT_EQ(Field("txtPingServer", 1)->text(), "backup"); // loaded though the test is off
    // Both sequences offer the same mount points, and a mount with a source shows it in brackets
    // after two spaces.
    for (int i : {0, 1})
        EXPECT_THAT(
            Items(List("cboDrive", i)),
            ElementsAre("/", "/media/u/STICK", "/mnt/backup  (Backup)", "/mnt/nas  (nas:/vol)"));
    EXPECT_EQ(List("cboDrive", 0)->currentText(), "/media/u/STICK");
    EXPECT_EQ(List("cboDrive", 1)->currentIndex(), -1); // stored in another letter case
    // The stored "desk speakers" still selects "Desk Speakers", so audio devices match without
    // regard to letter case, unlike the mount points above.
    EXPECT_EQ(List("cboAudioOut", 0)->currentText(), "Desk Speakers");
    EXPECT_EQ(List("CboAudioIn", 0)->currentIndex(), -1); // that device is gone
    EXPECT_EQ(List("CboAudioIn", 1)->currentText(), "Desk Microphone");
    // The SQL server field shows the [Primary] Server value read-only, with the same text as its
    // tooltip; the alternate has no value, so it keeps the hint as its tooltip.
    EXPECT_EQ(Field("txtSQLServer", 0)->text(), "db1\\SALES");
    EXPECT_EQ(Field("txtSQLServer", 0)->toolTip(), "db1\\SALES");
    EXPECT_EQ(Field("txtSQLServer", 1)->text(), "");
    EXPECT_EQ(Field("txtSQLServer", 1)->toolTip(), "Enter the SQLSERVER\\InstanceName to wait for");
    EXPECT_TRUE(Field("txtSQLServer", 0)->isReadOnly());
    EXPECT_THAT(Items(Actions(0)), ElementsAre("Desk", "POS"));
    // An action count larger than the names stored is padded with blank rows: 3 counted, 1 named,
    // 2 blanks.
    EXPECT_THAT(Items(Actions(1)), ElementsAre("Backup POS", "", ""));
    EXPECT_THAT(Actions(0)->selectedItems(), IsEmpty());
}

TEST_F(TestsAndActions, TheAlternateSwitchAndEachBoxEnableTheirControls) {
    WriteSettings("AlternateTest1Enabled=1\r\nAlternateTest1Data=/srv/alt\r\n"
                  "AlternateActionCount=1\r\nAlternateAction1Name=A\r\n");
    Open();
    // AlternateTest1 is ticked in the settings, yet all of these stay disabled while the alternate
    // switch is off.
    QWidget* alternateControls[] = {Box("chkPing", 1),
                                    Box("chkUNC", 1),
                                    Field("txtUNC", 1),
                                    Button("cmdUNCBrowse", 1),
                                    Actions(1),
                                    Button("cmdAddAction", 1),
                                    Button("cmdActionEdit", 1),
                                    Button("cmdActionDown", 1)};
    for (QWidget* control : alternateControls)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(Box("chkPing", 0)->isEnabled());
    QPalette shown = Get<QGroupBox>("fraActions_1")->palette();
    // While the alternate is off, its actions frame shows its title in the Dark colour.
    EXPECT_EQ(shown.color(QPalette::WindowText), dialog_->palette().color(QPalette::Dark));

    Tick(Get<QCheckBox>("chkEnableAlternate"));
    // Once the switch is on, only the controls that their own rules allow come on.
    for (QWidget* control : std::initializer_list<QWidget*>{
             Box("chkPing", 1), Box("chkUNC", 1), Field("txtUNC", 1), Button("cmdUNCBrowse", 1),
             Actions(1), Button("cmdAddAction", 1)})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(Field("txtPingServer", 1)->isEnabled());  // its box is not ticked
    EXPECT_FALSE(Button("cmdActionEdit", 1)->isEnabled()); // nothing selected
    shown = Get<QGroupBox>("fraActions_1")->palette();
    EXPECT_EQ(shown.color(QPalette::WindowText), dialog_->palette().color(QPalette::WindowText));

    // Unticking a box disables its field but keeps its text, so ticking it again brings back
    // "/srv/alt".
    Tick(Box("chkUNC", 1));
    EXPECT_FALSE(Field("txtUNC", 1)->isEnabled());
    EXPECT_EQ(Field("txtUNC", 1)->text(), "/srv/alt");
    Tick(Box("chkUNC", 1));
    EXPECT_TRUE(Field("txtUNC", 1)->isEnabled());
}

TEST_F(TestsAndActions, TheDriveListPreselectsTheStoredMountPointElseTheLastOne) {
    struct Case {
        const char* name;
        std::string settings;
        std::string selected;
    };
    for (const Case& c : {
             // The primary list selects an entry that matches exactly, including letter case, and
             // selects nothing when the stored path is missing or differs in case; with no data or
             // the test off, it takes the last entry. The alternate list, with no settings, always
             // takes the last.
             Case{"test off", "PrimaryTest2Data=/\r\n", "/mnt/nas  (nas:/vol)"},
             Case{"on, nothing stored", "PrimaryTest2Enabled=1\r\n", "/mnt/nas  (nas:/vol)"},
             Case{"on, stored", "PrimaryTest2Enabled=1\r\nPrimaryTest2Data=/\r\n", "/"},
             Case{"on, not there", "PrimaryTest2Enabled=1\r\nPrimaryTest2Data=/mnt/gone\r\n", ""},
             Case{"on, another case", "PrimaryTest2Enabled=1\r\nPrimaryTest2Data=/MNT/NAS\r\n", ""},
         }) {
        // Each case writes its own settings and opens the dialog again.
        WriteSettings(c.settings);
        Open();
        EXPECT_EQ(List("cboDrive", 0)->currentText().toStdString(), c.selected) << c.name;
        EXPECT_EQ(List("cboDrive", 1)->currentText(), "/mnt/nas  (nas:/vol)") << c.name;
    }
}

TEST_F(TestsAndActions, TypedBlanksAndNonDigitsNeverReachTheirFields) {
    Open();
    // Both boxes are ticked first, since a field whose box is off stays disabled and typing would
    // not reach it.
    Tick(Box("chkPing", 0));
    Tick(Box("chkTime", 0));
    TypeOver(Field("txtPingServer", 0), " host one ");
    TypeOver(Field("txtTime", 0), "1x2 3-45");
    EXPECT_EQ(Field("txtPingServer", 0)->text(), "hostone");
    // The digits typed are 1, 2, 3, 4, 5; the limit of 4 drops the 5.
    EXPECT_EQ(Field("txtTime", 0)->text(), "1234"); // at most 4 characters
}

// A one-line box takes a pasted text up to its first line break, which the settings file could
// not hold.
TEST_F(TestsAndActions, APasteEndsAtItsFirstLineBreak) {
    WriteSettings("PrimaryTest1Enabled=1\r\nPrimaryTest1Data=/srv/\r\n");
    Open();
    QLineEdit* share = Field("txtUNC", 0);
    share->setFocus();
    // The cursor is placed after "/srv/", so the paste below appends only "share".
    share->end(false);
    QApplication::clipboard()->setText("share\nsecond line\r\n");
    QTest::keyClick(share, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(share->text(), "/srv/share");
    share->home(false);
    // A paste that starts with a line break adds nothing, even at the front.
    QApplication::clipboard()->setText("\r\n");
    QTest::keyClick(share, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(share->text(), "/srv/share");
}

// ActionButtonRule is checked on its own, without the dialog; its states come in the order Add,
// Edit, Delete, Up, Down.
TEST_F(TestsAndActions, ActionButtonsFollowTheListAndItsSelection) {
    struct Case {
        const char* name;
        bool enabled;
        int count;
        int selected;
        ActionButtonStates states;
    };
    for (const Case& c : {
             // Edit and Delete need a selection, Up needs one that is not first, Down needs one
             // that is not last, Add allows at most 99 actions, and a disabled list turns all five
             // off.
             Case{"empty list", true, 0, -1, {true, false, false, false, false}},
             Case{"first of three", true, 3, 0, {true, true, true, false, true}},
             Case{"middle of three", true, 3, 1, {true, true, true, true, true}},
             Case{"last of three", true, 3, 2, {true, true, true, true, false}},
             Case{"98 actions", true, 98, -1, {true, false, false, false, false}},
             Case{"99 actions", true, 99, 98, {false, true, true, true, false}},
             Case{"list disabled", false, 3, 1, {false, false, false, false, false}},
         }) {
        // Comparing the five states as a pair of tuples reports every mismatch of a case in one
        // message.
        ActionButtonStates states = ActionButtonRule(c.enabled, c.count, c.selected);
        EXPECT_EQ(std::make_tuple(states.Add, states.Edit, states.Delete, states.Up, states.Down),
                  std::make_tuple(c.states.Add, c.states.Edit, c.states.Delete, c.states.Up,
                                  c.states.Down))
            << c.name;
    }
}

TEST_F(TestsAndActions, TheShareButtonTakesTheChosenFolder) {
    WriteSettings("PrimaryTest1Enabled=1\r\nPrimaryTest1Data=/srv/old\r\n");
    Open();
    // An empty answer from the folder chooser counts as cancelled and leaves the field as it was;
    // a chosen path replaces the text, spaces included.
    DialogTools::SetNextChosenPath("");
    ClickOn(Button("cmdUNCBrowse", 0));
    EXPECT_EQ(Field("txtUNC", 0)->text(), "/srv/old"); // cancelled
    DialogTools::SetNextChosenPath("/srv/new share");
    ClickOn(Button("cmdUNCBrowse", 0));
    EXPECT_EQ(Field("txtUNC", 0)->text(), "/srv/new share");
}

} // namespace
