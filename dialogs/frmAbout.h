// frmAbout: the about box of the main program, shown without blocking and owned by the main
// window. It shows the program's title, version, description and copyright under the main
// window's logo pictures (found in the owner by their names imgLogo and imgSweepAlternate),
// plays the logo sound when its logo area is clicked, starts the system-information program,
// and opens a mail to the support address or the support web page. It reads no settings and
// writes nothing; closed, it deletes itself and stops the logo sound.
#pragma once

#include "dialogs/HoverDialog.h"

#include <cstdint>
#include <string>

class QLabel;
namespace platform::qt {
class uHoverButton;
}

// The logo sound: in the program's folder, named like the program file (without its extension)
// followed by ".abt".
std::string LogoSoundFile();

class frmAbout : public HoverDialog {
    Q_OBJECT
public:
    // Form_Load. Show it with show().
    explicit frmAbout(QWidget* owner);

    // Starts the system-information program (the registry names it); when there is none, or it
    // cannot be started, says "System Information Is Unavailable At This Time".
    void StartSysInfo();

protected:
    // Escape and the close box close the box, as OK does.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    void BuildSupportArea();
    void Form_Load();
    void TakeOwnersPictures();
    void picLogo_Click();
    void lblSupportEmail_Click();
    void lblSupportWeb_Click();

    QWidget* picLogo = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* imgSweepNormal = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QWidget* picGraphic = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblSupportEmail = nullptr;
    QLabel* lblSupportWeb = nullptr;
    platform::qt::uHoverButton* cmdOK = nullptr;
    platform::qt::uHoverButton* cmdSysInfo = nullptr;
};
