// The windows of the main window's commands can be used from the keyboard and by screen readers:
// each control carries its design name and a name to speak, and Tab reaches the controls top to
// bottom, left to right.
#include "DialogFixture.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmChangePassword.h"
#include "dialogs/frmDatePicker.h"
#include "dialogs/frmGoodInputBox.h"
#include "dialogs/frmOptions.h"
#include "tests/support/WindowDriving.h"

#include <gmock/gmock.h>

namespace {

using CommandWindows = DialogFixture;

TEST_F(CommandWindows, EveryControlIsNamedAndTabFollowsTheLayout) {
    QWidget owner;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> open;
        std::vector<std::string> tabOrder;
    };
    for (const Case& c : {
             Case{"input box",
                  [&owner] { return std::make_unique<frmGoodInputBox>(&owner); },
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
        auto dialog = c.open();
        EXPECT_FALSE(dialog->objectName().isEmpty()) << c.name;
        for (QWidget* control : ControlsOf(dialog.get())) {
            EXPECT_FALSE(control->objectName().isEmpty()) << c.name;
            bool prompt = control->objectName() == "lblCaption" || control->objectName() == "Text1";
            if (!prompt) { // the input box's prompt names both; the caller gives it
                EXPECT_FALSE(SpokenName(control).empty())
                    << c.name << ": " << control->objectName().toStdString();
            }
        }
        EXPECT_EQ(TabOrder(dialog.get()), c.tabOrder) << c.name;
    }
}

} // namespace
