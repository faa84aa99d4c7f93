// The main window's commands driven through its labels, the Go button and its menu items: the
// settings password, the program settings, the event logs, running the tests again, help, the
// about box and the maker's pages (a recording opener stands in for the desktop's programs).
#include "MainWindowFixture.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmDatePicker.h"
#include "dialogs/frmGoodInputBox.h"
#include "dialogs/frmOptions.h"
#include "dialogs/frmTestsAndActions.h"
#include "platform/Locations.h"
#include "shared/ProductInfo.h"
#include "shared/modCrypt.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtWindows.h"
#include "tests/support/WindowDriving.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The status caption while the primary tests wait. Commands that must leave the running tests
// alone keep this caption.
const char* const kChecking = "Checking Primary tests";

class Commands : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A UK English locale makes the short dates in box texts read day/month/year, as the
        // "01/01/2000" expectation needs.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        EnableTest(true, 3, "100"); // the primary sequence waits (no runner starts here)
    }
    void TearDown() override {
        // Restores the system locale so that later tests do not inherit the UK one.
        QLocale::setDefault(QLocale::system());
        MainWindowFixture::TearDown();
    }

    // Runs the menu item's command, as the pop-up menus do.
    void Run(const char* item) const { Control<QAction>(window_.get(), item)->trigger(); }
    // Clicks the link of the label in the window's left panel.
    void ClickLink(const char* label) const {
        auto* link = Control<QLabel>(window_.get(), label);
        // The click lands 3 pixels in from the left edge at mid-height, rather than at the label's
        // centre.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, link->height() / 2));
    }
    // The settings password prompt, answered with the text (or cancelled when it is null).
    static void WhenAskedForThePasswordAnswer(const char* answer) {
        // The handler is armed before the command that shows the prompt, because that command does
        // not return until the prompt closes.
        WhenVisible<frmGoodInputBox>([answer](frmGoodInputBox* box) {
            EXPECT_EQ(box->windowTitle(), "Settings Password");
            EXPECT_EQ(box->lblCaption->text(), "Please enter the Password:");
            EXPECT_EQ(box->Text1->echoMode(), QLineEdit::Password);
            if (!answer) {
                // Escape cancels the prompt; the other branch types the answer and submits it with
                // Return.
                QTest::keyClick(box->Text1, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(box->Text1, answer);
            QTest::keyClick(box->Text1, Qt::Key_Return);
        });
    }
    // Each start of the tests logs "Start Tests" once, so this count is the number of runs.
    int StartedRuns() const { return CountLogLines("Start Tests"); }

    // Records the message boxes instead of showing them, so their texts and icons can be checked.
    MessageBoxRecorder boxes_;
};

struct PasswordCase {
    std::string name;
    bool usePassword;
    std::string stored;  // the digest in Settings.ini
    const char* answer;  // typed at the prompt; null cancels it
    bool opens;          // the program settings open, after the runners have been ended
    std::string message; // the message instead
};

// Lets gtest print a failing row by its name.
void PrintTo(const PasswordCase& row, std::ostream* out) {
    *out << row.name;
}

class SettingsPassword : public Commands, public testing::WithParamInterface<PasswordCase> {};

TEST_P(SettingsPassword, GuardsTheProgramSettings) {
    const PasswordCase& row = GetParam();
    settings_->UsePassword(row.usePassword);
    settings_->Password(row.stored);
    ASSERT_TRUE(Load());
    ASSERT_EQ(StatusCaption(), kChecking);
    // A prompt appears only when a password is in use; otherwise no handler is armed.
    if (row.usePassword)
        WhenAskedForThePasswordAnswer(row.answer);
    bool opened = false;
    std::string statusWhileOpen;
    WhenShown<frmOptions>([&](frmOptions* dialog) {
        opened = true;
        statusWhileOpen = StatusCaption();
        Click(dialog, "cmdCancel");
    });
    ClickLink("lblOptions");
    EXPECT_EQ(opened, row.opens);
    EXPECT_EQ(boxes_.Texts(), row.message.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{row.message});
    if (!row.message.empty()) {
        EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Critical);
    }
    if (row.opens) {
        // The status is empty while the dialog is open, which shows that the runners were ended
        // before it opened.
        EXPECT_EQ(statusWhileOpen, ""); // the runners were ended
    }
    // Cancelling an opened dialog does not restart the tests, so the status stays empty. A refused
    // or cancelled prompt leaves the tests running.
    EXPECT_EQ(StatusCaption(), row.opens ? "" : kChecking);
    EXPECT_EQ(StartedRuns(), 1); // the tests are not started again
}

// The last row stores the digest of an empty password, so an empty answer matches it and the
// settings open.
INSTANTIATE_TEST_SUITE_P(
    Prompt, SettingsPassword,
    testing::Values(
        PasswordCase{"NoneSetOpensWithoutAsking", false, Md5Hex("secret"), nullptr, true, ""},
        PasswordCase{"TheRightOne", true, Md5Hex("secret"), "secret", true, ""},
        PasswordCase{"AWrongOne", true, Md5Hex("secret"), "Secret", false,
                     "The password you entered was incorrect!"},
        PasswordCase{"ACancelledPrompt", true, Md5Hex("secret"), nullptr, false, ""},
        PasswordCase{"AnEmptyAnswerOpensOnlyWhatHasNoPassword", true, Md5Hex(""), "", true, ""}),
    [](const testing::TestParamInfo<PasswordCase>& row) { return row.param.name; });

TEST_F(Commands, NoTestsStartWhileTheProgramSettingsAreOpen) {
    ASSERT_TRUE(Load());
    WhenShown<frmOptions>([this](frmOptions* dialog) {
        // The call comes from inside the open dialog, to show that a run requested now is ignored.
        window_->mnuRunTests_Click(); // the settings are open: the runners are not started
        Click(dialog, "cmdOK");
    });
    Run("mnuProgramSettings");
    // Neither the ignored run nor saving the dialog started the tests again.
    EXPECT_EQ(StartedRuns(), 1);
    EXPECT_EQ(CountLogLines("Program Settings Changed"), 1);
}

// A saved dialog's sequences reach the lists; the tests stay ended until Run Tests.
TEST_F(Commands, ASavedTestsAndActionsDialogReloadsTheLists) {
    AddAction(true, "Point of sale", "/bin/true");
    ASSERT_TRUE(Load());
    WhenShown<frmTestsAndActions>([](frmTestsAndActions* dialog) {
        // Ticking the first ping test and giving it an address adds a second primary test row when
        // the dialog is saved.
        Click(dialog, "chkPing_0");
        TypeOver(dialog, "txtPingServer_0", "127.0.0.1");
        Click(dialog, "cmdOK");
    });
    ClickLink("lblAddTest");
    EXPECT_EQ(Items("lvwPrimaryTests").size(), 2u);
    EXPECT_EQ(StatusCaption(), "");
    // The lists are reloaded without starting a run, so the status is empty and only the run from
    // load is counted.
    EXPECT_EQ(StartedRuns(), 1);
    EXPECT_THAT(boxes_.Texts(), IsEmpty());
}

TEST_F(Commands, AClosedTestsAndActionsDialogLeavesTheLists) {
    ASSERT_TRUE(Load());
    WhenShown<frmTestsAndActions>([this](frmTestsAndActions* dialog) {
        // The settings are changed behind the dialog's back; closing the dialog without saving
        // must not pick this change up.
        EnableTest(true, 1, At("share")); // changed by hand meanwhile: not loaded
        dialog->close();
    });
    Run("mnuOptionsTestsActions");
    EXPECT_EQ(Items("lvwPrimaryTests").size(), 1u);
    EXPECT_EQ(StartedRuns(), 1);
}

TEST_F(Commands, TodaysLogOpensInTheViewer) {
    ASSERT_TRUE(Load());
    ClickLink("lblViewTodaysLog");
    // The label starts the desktop opener with today's log file; the menu item then adds the same
    // two lines again.
    EXPECT_THAT(RecordOf(2), ElementsAre("start xdg-open", "arg " + LogFile()));
    Run("mnuLogToday");
    EXPECT_THAT(RecordOf(4), ElementsAre("start xdg-open", "arg " + LogFile(), "start xdg-open",
                                         "arg " + LogFile()));
}

// Root views the event log where root's event log goes, never a file in a folder that a member
// named in a shared configuration.
TEST_F(Commands, AsRootTodaysLogOfASharedConfigurationIsTheDefaultFolders) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    std::string membersFolder = At("member's logs");
    WriteFile(membersFolder + "/" + DateTools::TodayText() + ".log", "the member's\r\n");
    // The log folder belongs to another user, and a machine-wide folder marks the configuration as
    // shared.
    ASSERT_EQ(chown(membersFolder.c_str(), kOtherMember, kOtherMember), 0);
    settings_->LogLocation(membersFolder);
    MachineWideFolder(At("var/lib/Orvanta/Zelvane v1")); // shared
    ASSERT_TRUE(Load());
    ClickLink("lblViewTodaysLog");
    // Root's viewer gets the default log file, not the file in the member's folder.
    EXPECT_THAT(RecordOf(2), ElementsAre("start xdg-open", "arg " + LogFile()));
}

TEST_F(Commands, TodayWithoutALogSaysSo) {
    settings_->LogLocation(At("empty logs"));
    ASSERT_TRUE(Load());
    // The folder is removed after load, so today's log no longer exists when the link is clicked.
    std::filesystem::remove_all(At("empty logs"));
    ClickLink("lblViewTodaysLog");
    EXPECT_THAT(
        boxes_.Texts(),
        ElementsAre("No log file exists for " +
                    QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString()));
    EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Information);
}

TEST_F(Commands, AnotherDaysLogIsPickedFromTheCalendar) {
    ASSERT_TRUE(Load());
    // Arms the date picker to select the day and confirm; it must be called again before each
    // command that shows the picker.
    auto pick = [](QDate day) {
        WhenShown<frmDatePicker>([day](frmDatePicker* picker) {
            Control<QCalendarWidget>(picker, "MonthView1")->setSelectedDate(day);
            Click(picker, "cmdOK");
        });
    };
    pick(QDate(2000, 1, 1));
    ClickLink("lblViewOtherLogFile");
    EXPECT_THAT(boxes_.Texts(), ElementsAre("No log file exists for 01/01/2000"));

    // Log files are named year, month, day, so 1 January 2000 is "20000101.log".
    WriteFile(LogFolder() + "/20000101.log", "old\r\n");
    pick(QDate(2000, 1, 1));
    Run("mnuLogOther");
    EXPECT_THAT(RecordOf(2), ElementsAre("start xdg-open", "arg " + LogFolder() + "/20000101.log"));

    WhenShown<frmDatePicker>([](frmDatePicker* picker) { picker->close(); });
    ClickLink("lblViewOtherLogFile"); // cancelled: nothing happens
    // The cancelled picker added no box and started no opener, so the counts stay at 1 and 2.
    EXPECT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_EQ(Record().size(), 2u);
}

TEST_F(Commands, RunTestsBringsAHiddenWindowBackAndReloadsTheLists) {
    ASSERT_TRUE(Load());
    window_->hide();
    // The test added here is picked up only because Run Tests reloads the lists, giving two rows.
    EnableTest(true, 1, At("share"));
    window_->mnuRunTests_Click(); // its menu item is never shown
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(Items("lvwPrimaryTests").size(), 2u);
    EXPECT_EQ(StartedRuns(), 2);

    auto* go = Control<platform::qt::uHoverButton>(window_.get(), "hovGo");
    EXPECT_EQ(go->accessibleName(), "Run Tests");
    QTest::mouseClick(go, Qt::LeftButton);
    // The Go button starts a third run, and the tests go back to waiting.
    EXPECT_EQ(StartedRuns(), 3);
    EXPECT_EQ(StatusCaption(), kChecking);
}

TEST_F(Commands, HelpAndTheMakersPagesOpenWithTheDesktop) {
    ASSERT_TRUE(Load());
    std::vector<std::string> expected;
    for (auto [item, target] :
         {std::pair{"mnuHelpContents", platform::ProgramFolder() + "/help/index.html"},
          std::pair{"mnuHelpSearch", platform::ProgramFolder() + "/help/search.html"},
          std::pair{"mnuOrvantaWebsite", std::string("http://") + ProductInfo::kHomeWebsite},
          std::pair{"mnuOrvantaSupportWebsite",
                    std::string("http://") + ProductInfo::kSupportWebsite}}) {
        Run(item);
        expected.insert(expected.end(), {"start xdg-open", "arg " + target});
        // Each item adds two record lines, and the record is read up to as many lines as are
        // expected so far.
        EXPECT_EQ(RecordOf(expected.size()), expected) << item;
    }
}

TEST_F(Commands, TheAboutBoxOpensOnceWithoutBlocking) {
    ASSERT_TRUE(Load());
    ClickLink("lblAbout");
    ClickLink("lblAboutName");
    Run("mnuHelpAbout");
    // Three commands pointed at the about box, but only one box is visible.
    std::vector<frmAbout*> boxes = VisibleWindows<frmAbout>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->parentWidget(), window_.get());
    // The box is not modal, so the clicks after it were not held up.
    EXPECT_FALSE(boxes[0]->isModal());
}

// While an action that is waited for runs, the commands that would end the runners or reload
// the tables do nothing.
TEST_F(Commands, CommandsWaitWhileTheActionsStart) {
    // Disabling test 3 leaves no primary tests, so the actions start during load.
    settings_->TestEnabled(true, 3, false);
    std::string release = At("release");
    // The script loops until the release file exists, so the waited action keeps running until
    // then.
    AddAction(true, "Waits",
              Script("waits", "while [ ! -e '" + release + "' ]; do sleep 0.05; done\n"), "", true);
    bool dialogOpened = false;
    WhenShown<frmOptions>([&dialogOpened](frmOptions* dialog) {
        dialogOpened = true;
        dialog->close();
    });
    // The timer fires during load, while the waited action runs. The Go click and the options link
    // should then do nothing, and writing the release file lets the script end.
    QTimer::singleShot(200, [this, release] {
        QTest::mouseClick(Control<QWidget>(window_.get(), "hovGo"), Qt::LeftButton);
        ClickLink("lblOptions");
        WriteFile(release, "");
    });
    ASSERT_TRUE(Load());
    EXPECT_FALSE(dialogOpened);
    // The Go click started no second run.
    EXPECT_EQ(StartedRuns(), 1);
    EXPECT_EQ(CountLogLines("Primary action sequence finished"), 1);
}

// Each dialog of the commands opens from the main window's labels, as a person would open it.
TEST_F(Commands, EachDialogOpensFromItsLabel) {
    settings_->UsePassword(true);
    settings_->Password(Md5Hex("secret"));
    ASSERT_TRUE(Load());
    std::vector<std::string> opened;
    // A prompt answer is armed before each guarded command, because both the tests and actions
    // dialog and the options dialog ask for the password.
    WhenAskedForThePasswordAnswer("secret");
    WhenShown<frmTestsAndActions>([&opened](frmTestsAndActions* dialog) {
        opened.push_back(dialog->objectName().toStdString());
        dialog->close();
    });
    ClickLink("lblAddTest");
    WhenAskedForThePasswordAnswer("secret");
    WhenShown<frmOptions>([&opened](frmOptions* dialog) {
        opened.push_back(dialog->objectName().toStdString());
        // Catches the dialog that the password button opens from within the options dialog, so
        // that it is recorded before the options dialog is cancelled.
        WhenShown<QDialog>([&opened](QDialog* change) {
            opened.push_back(change->objectName().toStdString());
            change->close();
        });
        Click(dialog, "cmdPassword");
        Click(dialog, "cmdCancel");
    });
    ClickLink("lblOptions");
    WhenShown<frmDatePicker>([&opened](frmDatePicker* picker) {
        opened.push_back(picker->objectName().toStdString());
        picker->close();
    });
    ClickLink("lblViewOtherLogFile");
    ClickLink("lblAbout");
    for (frmAbout* box : VisibleWindows<frmAbout>())
        opened.push_back(box->objectName().toStdString());
    // The order is the order in which the labels were clicked, with the password dialog opened
    // from inside the options dialog.
    EXPECT_THAT(opened, ElementsAre("frmTestsAndActions", "frmOptions", "frmChangePassword",
                                    "frmDatePicker", "frmAbout"));
}

} // namespace
