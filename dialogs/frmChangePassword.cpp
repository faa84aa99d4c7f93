/*
 * Builds the Change Password window: two masked boxes of at most 12 characters, with OK and Cancel
 * below. OK starts disabled until something is typed. cmdOK_Click checks the two boxes and stores
 * the accepted text in Tag; cmdCancel_Click empties Tag. Both then hide the window.
 */
#include "dialogs/frmChangePassword.h"

#include "dialogs/ControlEvents.h"
#include "dialogs/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"

#include <QLabel>
#include <QLineEdit>

using platform::qt::Twips;

namespace {

// Positions and sizes in twips.
constexpr int kLeft = 180;
constexpr int kLabelWidth = 2000;
// Boxes start after the labels and a 60-twip gap: 180 + 2000 + 60 = 2240.
constexpr int kBoxLeft = kLeft + kLabelWidth + 60;
constexpr int kBoxWidth = 1900;
constexpr int kRow = 480;
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;
constexpr int kMaxPasswordLength = 12;

// Builds one row. The box's accessible name is the caption without '&' and ':' ("&New password:"
// gives "New password"). As the box's buddy, the label's Alt key moves the focus to it.
QLineEdit* NewPasswordBox(QWidget* parent, const char* labelName, const char* name,
                          const char* caption, int top) {
    QLabel* label = NewLabel(parent, labelName, caption, TwipsRect(kLeft, top, kLabelWidth, 315));
    QLineEdit* box = NewTextBox(parent, name, QString(caption).remove('&').remove(':'),
                                TwipsRect(kBoxLeft, top, kBoxWidth, 315));
    box->setMaxLength(kMaxPasswordLength);
    MaskTyping(box, '*');
    label->setBuddy(box);
    SelectAllOnFocus(box);
    return box;
}

} // namespace

frmChangePassword::frmChangePassword(QWidget* owner) : HoverDialog(owner) {
    setObjectName("frmChangePassword");
    setWindowTitle("Change Password");
    txtNewPassword =
        NewPasswordBox(this, "lblNewPasswordDesc", "txtNewPassword", "&New password:", 240);
    txtReNewPassword = NewPasswordBox(this, "lblReNewPasswordDesc", "txtReNewPassword",
                                      "&Confirm new password:", 240 + kRow);
    // Layout traced: buttons at top 240 + 960 + 120 = 1320; boxes end at 4140; OK at left 1830 and
    // Cancel at 3045; the window is 4320 by 1935 twips.
    int buttonsTop = 240 + 2 * kRow + 120;
    int right = kBoxLeft + kBoxWidth;
    cmdOK = AddOkCancel(
                TwipsRect(right - 2 * kButtonWidth - 120, buttonsTop, kButtonWidth, kButtonHeight),
                TwipsRect(right - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight),
                [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); })
                .first;
    // The first change in either box enables OK; nothing in this file disables it again.
    cmdOK->setEnabled(false);
    setFixedSize(Twips(right + kLeft), Twips(buttonsTop + kButtonHeight + 240));
    UseDialogFont(this);

    auto enableOk = [this] { cmdOK->setEnabled(true); };
    connect(txtNewPassword, &QLineEdit::textChanged, this, enableOk);
    connect(txtReNewPassword, &QLineEdit::textChanged, this, enableOk);
    platform::qt::DefaultPointer();
}

// The two boxes must hold the same text, blanks and letter case included, and that text is
// handed back: the password prompt takes a password exactly as it is typed. An empty password
// would change nothing, so it is refused rather than reported as saved.
void frmChangePassword::cmdOK_Click() {
    std::string typed = txtNewPassword->text().toStdString();
    if (typed != txtReNewPassword->text().toStdString()) {
        platform::ShowMessageBox("The new and confirmed passwords do not match - You must "
                                 "re-enter these before you can continue.",
                                 platform::MessageIcon::Information);
        txtNewPassword->clear();
        txtReNewPassword->clear();
        txtNewPassword->setFocus();
        return;
    }
    if (typed.empty()) {
        platform::ShowMessageBox("The new password is empty - You must enter a password before "
                                 "you can continue.",
                                 platform::MessageIcon::Information);
        txtNewPassword->setFocus();
        return;
    }
    // Tag is set only on the path that reports success.
    Tag = typed;
    platform::ShowMessageBox("Your password has been saved", platform::MessageIcon::Information);
    // Hiding ends the window's show, and the caller then reads Tag.
    hide();
}

void frmChangePassword::cmdCancel_Click() {
    // Emptied so that the caller reads no password after Cancel.
    Tag.clear();
    hide();
}
