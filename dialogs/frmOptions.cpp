/*
 * Builds the Options dialog from frames of controls placed in twips, loads the stored settings
 * into them, and writes them back only on OK. Form_Load reads a fresh CSettings and copies the
 * password digest into mPasswordDigest. From then on the password box and the Change Password
 * dialog edit that copy, not the settings. mLoading stops chkPassword_Click from opening the
 * password dialog while the controls are being filled. cmdOK_Click runs every check, then batches
 * the writes between BeginUpdate and CommitUpdate. It writes the log line only once the commit has
 * succeeded.
 */
#include "dialogs/frmOptions.h"

#include "dialogs/ControlEvents.h"
#include "dialogs/DialogControls.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/OptionsRules.h"
#include "dialogs/QtDialogTools.h"
#include "dialogs/frmChangePassword.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"
#include "shared/EventLog.h"
#include "shared/modCrypt.h"
#include "shared/ovGeneral.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

using platform::qt::Twips;
using platform::qt::uHoverButton;

namespace {

// Positions and sizes in twips.
constexpr int kMargin = 120;
constexpr int kFrameWidth = 7080;
constexpr int kInner = 180;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;
constexpr int kButtonsTop = 4560;
constexpr int kPasswordTop = 1020;
constexpr int kLoggingTop = 2100;
constexpr int kLogonTop = 3360;

} // namespace

frmOptions::frmOptions(QWidget* owner) : HoverDialog(owner) {
    // The controls must exist first, because Form_Load writes the stored values straight into
    // them.
    BuildWindow();
    Form_Load();
    NoteWhenSettingsCannotBeSaved(this);
}

frmOptions::~frmOptions() = default;

void frmOptions::BuildWindow() {
    setObjectName("frmOptions");
    setWindowTitle("Zelvane Options");
    QGroupBox* fraAlternateDelay = NewFrame(this, "fraAlternateDelay", "Alternate Sequence ",
                                            TwipsRect(kMargin, kMargin, kFrameWidth, 780));
    NewLabel(fraAlternateDelay, "lblAltDelay",
             "Delay before using the Alternate Sequence :", TwipsRect(kInner, 360, 4560, 255));
    txtAltDelay = NewTextBox(fraAlternateDelay, "txtAltDelay",
                             "Delay before using the Alternate Sequence in seconds",
                             TwipsRect(4800, 330, 615, 315));
    // At most four characters, so the largest delay that can be typed is 9999 seconds.
    txtAltDelay->setMaxLength(4);
    SelectAllOnFocus(txtAltDelay);
    FilterTypedKeys(txtAltDelay, 1);
    NewLabel(fraAlternateDelay, "lblAltDelaySecs", "seconds ", TwipsRect(5490, 360, 1200, 255));

    BuildPasswordControls();
    BuildLoggingControls();

    QGroupBox* fraAutomaticLogin =
        NewFrame(this, "fraAutomaticLogin",
                 "Automatic Logon Settings:", TwipsRect(kMargin, kLogonTop, kFrameWidth, 1020));
    lblSignwell = NewLabel(fraAutomaticLogin, "lblSignwell", "",
                           TwipsRect(kInner, 330, kFrameWidth - 1875, 600));
    lblSignwell->setWordWrap(true);
    cmdSignwell = NewHoverButton(fraAutomaticLogin, "cmdSignwell", "Change ",
                                 TwipsRect(kFrameWidth - 1515, 330, 1335, kButtonHeight));
    connect(cmdSignwell, &uHoverButton::clicked, this, &frmOptions::cmdSignwell_Click);

    // Here right is 7200, so OK spans 4680 to 5895 and Cancel spans 5985 to 7200. That leaves a
    // 90-twip gap between them, with Cancel flush with the frames' right edge.
    int right = kMargin + kFrameWidth;
    AddOkCancel(
        TwipsRect(right - 2 * kButtonWidth - 90, kButtonsTop, kButtonWidth, kButtonHeight),
        TwipsRect(right - kButtonWidth, kButtonsTop, kButtonWidth, kButtonHeight),
        [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); });
    // The window is 7320 twips wide and 4560 + 375 + 180 = 5115 twips high.
    setFixedSize(Twips(right + kMargin), Twips(kButtonsTop + kButtonHeight + 180));
    UseDialogFont(this);
}

void frmOptions::BuildPasswordControls() {
    chkPassword = NewCheckBox(this, "chkPassword", "Password Protect Settings ",
                              TwipsRect(kMargin + 120, kPasswordTop, 3000, 300));
    connect(chkPassword, &QCheckBox::toggled, this, &frmOptions::chkPassword_Click);
    fraPassword =
        NewFrame(this, "fraPassword", "", TwipsRect(kMargin, kPasswordTop + 300, kFrameWidth, 660));
    fraPassword->setAccessibleName("Password");
    // lblNoPassword and lblPasswordSet share one rectangle; chkPassword_Click keeps exactly one of
    // them visible.
    lblNoPassword = NewLabel(fraPassword, "lblNoPassword", "You have not yet set a Password",
                             TwipsRect(kInner, 240, 3800, 300));
    lblPasswordSet = NewLabel(fraPassword, "lblPasswordSet", "You have set a password ",
                              TwipsRect(kInner, 240, 3800, 300));
    cmdPassword = NewHoverButton(fraPassword, "cmdPassword", "Change Password",
                                 TwipsRect(kFrameWidth - 2220, 150, 2040, kButtonHeight));
    connect(cmdPassword, &uHoverButton::clicked, this, &frmOptions::cmdPassword_Click);
}

void frmOptions::BuildLoggingControls() {
    QGroupBox* fraLogging =
        NewFrame(this, "fraLogging", "Logging", TwipsRect(kMargin, kLoggingTop, kFrameWidth, 1140));
    NewLabel(fraLogging, "lblLogPath",
             "Store Log files in this folder:", TwipsRect(kInner, 330, 4000, 255));
    txtLogPath = NewTextBox(fraLogging, "txtLogPath", "Store Log files in this folder",
                            TwipsRect(kInner, 630, kFrameWidth - 840, 315));
    KeepOnOneLine(txtLogPath);
    cmdBrowseLogs = NewPictureButton(fraLogging, "cmdBrowseLogs", DialogPictures::Folder(),
                                     "Select Logs Folder",
                                     TwipsRect(kFrameWidth - 615, 600, 435, kButtonHeight));
    connect(cmdBrowseLogs, &uHoverButton::clicked, this, &frmOptions::cmdBrowseLogs_Click);
}

void frmOptions::Form_Load() {
    // While this flag is set, setting the check box cannot open the password dialog.
    mLoading = true;
    mSettings = std::make_unique<CSettings>();
    txtAltDelay->setText(QString::number(mSettings->AlternateSequenceDelay()));
    mPasswordDigest = mSettings->Password();
    chkPassword->setChecked(mSettings->UsePassword());
    // This is called directly because setChecked emits toggled only when the state actually
    // changes. Without it, an unticked stored value would leave the password controls in their
    // initial state.
    chkPassword_Click();
    txtLogPath->setText(QString::fromStdString(mSettings->LogLocation()));
    CheckAutomaticLogon();
    mLoading = false;
}

bool frmOptions::NoPasswordSet() const {
    return IsNoPassword(mPasswordDigest);
}

// Runs when the user ticks or clears the box and when the program sets it.
void frmOptions::chkPassword_Click() {
    bool ticked = chkPassword->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{fraPassword, lblPasswordSet, lblNoPassword, cmdPassword})
        control->setEnabled(ticked);
    lblNoPassword->setVisible(NoPasswordSet());
    lblPasswordSet->setVisible(!NoPasswordSet());
    // The dialog opens only when the user ticks the box while no password has been set yet. If the
    // user then cancels it, the box stays ticked with no password, and OK's checks see exactly
    // that.
    if (!mLoading && ticked && NoPasswordSet())
        cmdPassword_Click();
}

void frmOptions::cmdPassword_Click() {
    frmChangePassword dialog(this);
    // Tag is cleared before exec, so an empty Tag afterwards means no new password was given.
    dialog.Tag.clear();
    dialog.exec();
    if (dialog.Tag.empty())
        return;
    // Only the digest is kept. Calling chkPassword_Click again swaps the two labels to match it.
    mPasswordDigest = Md5Hex(dialog.Tag);
    chkPassword_Click();
}

void frmOptions::cmdBrowseLogs_Click() {
    std::string folder = DialogTools::ChooseFolder(this, "Select Logs Folder",
                                                   txtLogPath->text().toStdString(), true, 0);
    // An empty result leaves the current path untouched.
    if (!folder.empty())
        txtLogPath->setText(QString::fromStdString(folder));
}

void frmOptions::cmdSignwell_Click() {
    // Only the not-installed outcome is reported; every other outcome just refreshes the status.
    if (LaunchSignwell2() == SignwellLaunch::NotInstalled)
        platform::ShowMessageBox("The automatic-logon utility Signwell2 cannot be found: it is "
                                 "not installed on this computer.",
                                 platform::MessageIcon::Exclamation);
    // The status is re-read after every launch attempt, so the label reflects whatever the utility
    // changed.
    CheckAutomaticLogon();
}

void frmOptions::CheckAutomaticLogon() {
    lblSignwell->setText(QString::fromStdString(AutomaticLogonStatus()));
}

// Every check first; a refusal leaves the dialog open and everything as it was. Then the settings
// are saved in one change of the file, and the event log of the folder in force until now gets
// its lines; a save that fails is reported and leaves the dialog open with every entry.
void frmOptions::cmdOK_Click() {
    std::string delay = txtAltDelay->text().toStdString();
    std::string logPath = txtLogPath->text().toStdString();
    std::string refusal =
        CheckProgramSettings(delay, chkPassword->isChecked(), mPasswordDigest, logPath);
    // The log folder is prepared only after the other checks pass, so one refusal is shown at a
    // time.
    if (refusal.empty())
        refusal = PrepareLogFolder(logPath);
    if (!refusal.empty()) {
        Complain(refusal, nullptr); // the focus stays where it is
        return;
    }
    // The folder is read before the new path is committed, so the change is logged where the
    // settings pointed until now.
    std::string logFolder = EventLogFolder().folder;
    mSettings->BeginUpdate();
    mSettings->AlternateSequenceDelay(
        static_cast<std::int32_t>(std::nearbyint(platform::LeadingNumber(delay))));
    mSettings->UsePassword(chkPassword->isChecked());
    mSettings->Password(mPasswordDigest);
    mSettings->LogLocation(logPath);
    SaveFailure failure;
    // On a failed commit nothing is logged and the dialog stays open with the user's entries.
    if (!mSettings->CommitUpdate(failure)) {
        ComplainSaveFailed(failure);
        return;
    }
    WriteChangeToLogFile("Program Settings Changed", logFolder);
    accept();
}

void frmOptions::cmdCancel_Click() {
    // Nothing was written before OK, so rejecting discards every edit.
    QDialog::reject();
}
