// Every dialog can be used from the keyboard and by screen readers: each control carries its
// design name and an accessible name, and Tab reaches the controls top to bottom, left to right.
#include "DialogFixture.h"
#include "dialogs/DialogControls.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmAction.h"
#include "dialogs/frmChangePassword.h"
#include "dialogs/frmDatePicker.h"
#include "dialogs/frmGoodInputBox.h"
#include "dialogs/frmOptions.h"
#include "dialogs/frmSqlConnection.h"
#include "dialogs/frmTestsAndActions.h"
#include "shared/CSettings.h"
#include "shared/modReg2Ini.h"
#include "tests/support/WindowDriving.h"

#include <QLabel>
#include <gmock/gmock.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The 22 control names of one sequence in tab order, each suffixed with the sequence index:
// SequenceTabOrder(1) starts "chkPing_1", "txtPingServer_1".
std::vector<std::string> SequenceTabOrder(int i) {
    std::vector<std::string> order;
    for (const char* name :
         {"chkPing",      "txtPingServer",    "chkTime",      "txtTime",       "chkSQLServer",
          "txtSQLServer", "cmdSQLConnection", "chkUNC",       "txtUNC",        "cmdUNCBrowse",
          "chkDrive",     "cboDrive",         "ChkAudioIn",   "CboAudioIn",    "chkAudioOut",
          "cboAudioOut",  "lstActions",       "cmdAddAction", "cmdActionEdit", "cmdActionDelete",
          "cmdActionUp",  "cmdActionDown"})
        order.push_back(name + std::string("_") + std::to_string(i));
    return order;
}

// Runs each test on DialogFixture's setup and adds nothing of its own.
class Accessibility : public DialogFixture {};

// The input box as GoodInputBox fills it in: the prompt names the box.
std::unique_ptr<QDialog> InputBox(QWidget* owner) {
    auto box = std::make_unique<frmGoodInputBox>(owner);
    box->setWindowTitle("Settings Password");
    box->lblCaption->setText("Please enter the Password:");
    // The accessible name is copied from the caption text, so Text1 speaks the prompt.
    box->Text1->setAccessibleName(box->lblCaption->text());
    return box;
}

TEST_F(Accessibility, EveryControlIsNamedAndTabFollowsTheLayout) {
    QWidget owner;
    // The expected order of frmTestsAndActions is 47 names in all: sequence 0's 22 controls,
    // chkEnableAlternate, sequence 1's 22, then OK and Cancel.
    std::vector<std::string> testsAndActions = SequenceTabOrder(0);
    testsAndActions.push_back("chkEnableAlternate");
    for (const std::string& name : SequenceTabOrder(1))
        testsAndActions.push_back(name);
    testsAndActions.insert(testsAndActions.end(), {"cmdOK", "cmdCancel"});
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> open;
        std::vector<std::string> tabOrder;
    };
    for (const Case& c : {
             Case{"Tests and Actions", [] { return std::make_unique<frmTestsAndActions>(nullptr); },
                  testsAndActions},
             Case{"action editor",
                  [] { return std::make_unique<frmAction>(nullptr); },
                  {"optORVProduct", "cboORVProduct", "txtCommandLine_0", "chkWaitForEnd_0",
                   "chkStartMinimized_0", "optOther", "txtOtherName", "txtOtherPath",
                   "cmdOtherBrowse", "txtCommandLine_1", "chkWaitForEnd_1", "chkStartMinimized_1",
                   "cmdOK", "cmdCancel"}},
             Case{"SQL Server connection",
                  [] {
                      // Opened with a default-constructed SqlConnectionInfo, so no connection
                      // field is filled in.
                      return std::make_unique<frmSqlConnection>(nullptr, SqlConnectionInfo{},
                                                                false);
                  },
                  {"txtServer", "txtLogin", "txtPassword", "txtDatabase", "cmdTest", "cmdOK",
                   "cmdCancel"}},
             Case{"input box",
                  [&owner] { return InputBox(&owner); },
                  {"Text1", "cmdCancel", "cmdOK"}},
             Case{"password change",
                  [] { return std::make_unique<frmChangePassword>(nullptr); },
                  {"txtNewPassword", "txtReNewPassword", "cmdOK", "cmdCancel"}},
             Case{"program settings",
                  [] { return std::make_unique<frmOptions>(nullptr); },
                  {"txtAltDelay", "chkPassword", "cmdPassword", "txtLogPath", "cmdBrowseLogs",
                   "cmdSignwell", "cmdOK", "cmdCancel"}},
             Case{"date picker",
                  [] { return std::make_unique<frmDatePicker>(); },
                  {"MonthView1", "dtTime", "txtHours", "cmdOK"}},
             Case{"about box",
                  [&owner] { return std::make_unique<frmAbout>(&owner); },
                  {"lblSupportEmail", "lblSupportWeb", "cmdOK", "cmdSysInfo"}},
         }) {
        // Each case opens a fresh dialog, which its unique_ptr destroys at the end of the
        // iteration.
        auto dialog = c.open();
        EXPECT_FALSE(dialog->objectName().isEmpty()) << c.name;
        EXPECT_FALSE(dialog->windowTitle().isEmpty()) << c.name; // the window's accessible name
        for (QWidget* control : ControlsOf(dialog.get())) {
            // Every control that ControlsOf returns must have a design name and a non-empty
            // SpokenName; a failure message names the control.
            EXPECT_FALSE(control->objectName().isEmpty()) << c.name;
            EXPECT_FALSE(SpokenName(control).empty())
                << c.name << ": " << control->objectName().toStdString();
        }
        // The whole order is compared as one vector, so a missing, extra or swapped control fails
        // the case.
        EXPECT_EQ(TabOrder(dialog.get()), c.tabOrder) << c.name;
    }
}

// A user who cannot save the settings reads it, or hears it, when a settings dialog opens: one
// sentence below the controls, which the dialog grows to hold, and the dialog's description. A
// folder where the settings folder should be stops even root.
TEST_F(Accessibility, AUserWhoCannotSaveIsToldWhenASettingsDialogOpens) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> open;
    };
    const Case cases[] = {
        {"Tests and Actions", [] { return std::make_unique<frmTestsAndActions>(nullptr); }},
        {"program settings", [] { return std::make_unique<frmOptions>(nullptr); }},
    };
    // The settings folder under the fixture's root; the expected sentence quotes this exact path.
    std::string folder = At("var/lib/Orvanta/Zelvane v1");
    const QString sentence =
        QString::fromStdString("You can look at these settings but not save them: the folder \"" +
                               folder + "\" cannot be written (Not a directory).");
    for (const Case& c : cases) {
        // With nothing at the path, the dialog can save, so neither the label nor the description
        // appears.
        std::filesystem::remove_all(folder);
        auto usual = c.open();
        EXPECT_EQ(usual->findChild<QLabel*>("lblCannotSave"), nullptr) << c.name;
        EXPECT_TRUE(usual->accessibleDescription().isEmpty()) << c.name;

        std::filesystem::remove_all(folder);
        // An empty file now sits at the folder's path, which is what yields "Not a directory" in
        // the sentence.
        WriteFile(folder, "");
        auto told = c.open();
        auto* label = told->findChild<QLabel*>("lblCannotSave");
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), sentence) << c.name;
        EXPECT_EQ(told->accessibleDescription(), sentence) << c.name;
        // The width is unchanged; only the height grows to make room for the label.
        EXPECT_EQ(told->width(), usual->width()) << c.name;
        // Every other direct child must end above the label's top, so the sentence lies below all
        // controls.
        for (QWidget* control : told->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control != label) {
                EXPECT_LT(control->geometry().bottom(), label->y())
                    << c.name << ": " << control->objectName().toStdString();
            }
        }
        EXPECT_LT(label->geometry().bottom(), told->height()) << c.name;
        // The label must be at least as tall as its text needs when wrapped at its width.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << c.name;
    }
}

// A member of the configuration's group who finds it locked learns how it opens to them; where
// sharing would not open the folder to the user, the sentence ends with the reason.
TEST_F(Accessibility, AMemberOfALockedConfigurationIsToldThatAnAdministratorCanShareIt) {
    // chown and acting as another user need root; without it the test is skipped.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char* name;
        // 02755 sets the setgid bit without group write, 02775 adds group write, and 0755 has
        // neither.
        mode_t mode;
        std::vector<gid_t> groups; // the user's
        // Whether the sentence should end with the sharing remedy.
        bool remedy;
    };
    // Only a group member facing the locked setgid folder gets the remedy.
    const Case cases[] = {
        {"locked, to a member", 02755, {kTestGroup}, true},
        {"locked, to a user outside the group", 02755, {}, false},
        {"a folder of root's that is not a group's", 0755, {kTestGroup}, false},
        {"shared, to a user outside the group", 02775, {}, false},
    };
    // The test root is opened to others so that the unprivileged user can reach the folder.
    chmod(root_.Path().c_str(), 0755);
    const std::string folder = At("var/lib/Orvanta/Zelvane v1");
    const std::string reason = "You can look at these settings but not save them: the folder \"" +
                               folder + "\" cannot be written (Permission denied).";
    for (const Case& c : cases) {
        std::filesystem::create_directories(folder);
        // Each case gives the folder to root and kTestGroup before setting the case's mode.
        ASSERT_EQ(chown(folder.c_str(), 0, kTestGroup), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        const std::string expected =
            reason +
            (c.remedy ? " An administrator can share the configuration (sudo zelvane-access share)."
                      : "");
        // The case passes only when the lambda run through InChild returns true. That needs
        // BecomeNobody with the case's groups to succeed, MaySave to refuse kSettingsKey, and
        // CannotSaveSentence on the failure to equal expected.
        EXPECT_TRUE(InChild([&] {
            SaveFailure failure;
            return BecomeNobody(c.groups) && !MaySave(kSettingsKey, failure) &&
                   CannotSaveSentence(failure) == expected;
        })) << c.name;
    }
}

} // namespace
