// frmChangePassword: asks for a new settings password twice and hands the accepted text back to
// its caller (the program settings dialog) in Tag. It neither hashes nor stores anything.
//
// The caller empties Tag, shows the dialog modally (exec) and reads Tag once it has returned:
// the new password exactly as typed in both boxes after an accepted OK; empty after Cancel,
// Escape or the close box. OK refuses two boxes that differ in any way, and an empty password.
#pragma once

#include "dialogs/HoverDialog.h"

#include <string>

class QLineEdit;
namespace platform::qt {
class uHoverButton;
}

class frmChangePassword : public HoverDialog {
    Q_OBJECT
public:
    explicit frmChangePassword(QWidget* owner);

    std::string Tag;

private:
    void cmdOK_Click();
    void cmdCancel_Click();

    QLineEdit* txtNewPassword = nullptr;
    QLineEdit* txtReNewPassword = nullptr;
    platform::qt::uHoverButton* cmdOK = nullptr;
};
