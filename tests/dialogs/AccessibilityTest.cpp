// Every dialog can be used from the keyboard and by screen readers: each control carries its
// design name and an accessible name, and Tab reaches the controls top to bottom, left to right.
#include "DialogFixture.h"
#include "dialogs/frmAction.h"
#include "dialogs/frmSqlConnection.h"
#include "dialogs/frmTestsAndActions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <gmock/gmock.h>
#include <memory>

namespace {

bool IsControl(const QWidget* widget) {
    bool ours = qobject_cast<const QAbstractButton*>(widget) ||
                qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
                qobject_cast<const QListWidget*>(widget) ||
                qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLabel*>(widget);
    const QWidget* container = widget->parentWidget();
    return ours && (container->isWindow() || qobject_cast<const QGroupBox*>(container));
}

// The controls that Tab reaches, in the order it reaches them.
std::vector<std::string> TabOrder(QWidget* dialog) {
    std::vector<std::string> order;
    for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog;
         widget = widget->nextInFocusChain())
        if (IsControl(widget) && (widget->focusPolicy() & Qt::TabFocus))
            order.push_back(widget->objectName().toStdString());
    return order;
}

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

class Accessibility : public DialogFixture {};

TEST_F(Accessibility, EveryControlIsNamedAndTabFollowsTheLayout) {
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
                      return std::make_unique<frmSqlConnection>(nullptr, SqlConnectionInfo{},
                                                                false);
                  },
                  {"txtServer", "txtLogin", "txtPassword", "txtDatabase", "cmdTest", "cmdOK",
                   "cmdCancel"}},
         }) {
        auto dialog = c.open();
        EXPECT_FALSE(dialog->objectName().isEmpty()) << c.name;
        EXPECT_FALSE(dialog->windowTitle().isEmpty()) << c.name; // the window's accessible name
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            if (!IsControl(control))
                continue;
            EXPECT_FALSE(control->objectName().isEmpty()) << c.name;
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << c.name << ": " << control->objectName().toStdString();
        }
        EXPECT_EQ(TabOrder(dialog.get()), c.tabOrder) << c.name;
    }
}

} // namespace
