// frmOptions: the program settings dialog. It edits the delay before the alternate sequence is
// used, the settings password (through frmChangePassword) and the folder of the event logs, and
// shows whether the computer logs on automatically, with the button that starts the automatic-
// logon utility. It writes nothing before OK; OK checks everything first, then saves, then logs
// "Program Settings Changed" into the event log of the folder in force until then. A user who
// cannot save the settings is told so when it opens.
#pragma once

#include "dialogs/HoverDialog.h"
#include "shared/CSettings.h"

#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
namespace platform::qt {
class uHoverButton;
}

class frmOptions : public HoverDialog {
    Q_OBJECT
public:
    // Loads the settings into the dialog (Form_Load); show it with exec().
    explicit frmOptions(QWidget* owner);
    ~frmOptions() override;

private:
    void BuildWindow();
    void BuildPasswordControls();
    void BuildLoggingControls();
    void Form_Load();
    void chkPassword_Click();
    void cmdPassword_Click();
    void cmdBrowseLogs_Click();
    void cmdSignwell_Click();
    void CheckAutomaticLogon();
    void cmdOK_Click();
    void cmdCancel_Click();
    bool NoPasswordSet() const;

    std::unique_ptr<CSettings> mSettings;
    std::string mPasswordDigest;
    bool mLoading = false;

    QLineEdit* txtAltDelay = nullptr;
    QCheckBox* chkPassword = nullptr;
    QGroupBox* fraPassword = nullptr;
    QLabel* lblNoPassword = nullptr;
    QLabel* lblPasswordSet = nullptr;
    platform::qt::uHoverButton* cmdPassword = nullptr;
    QLineEdit* txtLogPath = nullptr;
    platform::qt::uHoverButton* cmdBrowseLogs = nullptr;
    QLabel* lblSignwell = nullptr;
    platform::qt::uHoverButton* cmdSignwell = nullptr;
};
