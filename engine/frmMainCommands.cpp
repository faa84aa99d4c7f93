// The window's commands besides the start-up sequence: run the tests again, view an event log,
// the settings dialogs behind the settings password, help, the about box and the maker's pages.
#include "dialogs/DesktopOpener.h"
#include "dialogs/QtDateTools.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmDatePicker.h"
#include "dialogs/frmOptions.h"
#include "dialogs/frmTestsAndActions.h"
#include "dialogs/modGoodInputBox.h"
#include "engine/frmMain.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "shared/EventLog.h"
#include "shared/ProductInfo.h"
#include "shared/modCrypt.h"
#include "shared/toolkit/DateTools.h"
#include "shared/toolkit/FileTools.h"

#include <QDate>
#include <QLocale>
#include <ctime>

namespace {

constexpr std::uint32_t kButtonFace = 0x8000000F;

std::string HelpPage(const char* page) {
    return platform::JoinPath(platform::ProgramFolder(), std::string("help/") + page);
}

void OpenPage(const std::string& website) {
    OpenOnDesktop("http://" + website);
}

// The day in the locale's short date form.
std::string ShortDate(std::int32_t day) {
    return QLocale().toString(DateTools::DateOfDay(day), QLocale::ShortFormat).toStdString();
}

} // namespace

// While the actions of a sequence are being started, the commands that would end the runners or
// reload the tables do nothing, from whichever control they come (their menu items are disabled
// then).
void frmMain::mnuRunTests_Click() {
    if (mStartingActions)
        return;
    if (!isVisible() || isMinimized()) {
        ShowNormal();
        activateWindow();
    }
    TerminateTests();
    LoadConfiguration();
    RefreshLists();
    TriggerTestSequence();
}

void frmMain::mnuLogToday_Click() {
    ViewLog(DateTools::TimeToStamp(std::time(nullptr), false).Day);
}

void frmMain::mnuLogOther_Click() {
    DayTimeRecord start = DateTools::ResolveDate(0);
    frmDatePicker picker;
    DayTimeRecord chosen = picker.SelectDate(start, false, false);
    if (!picker.bCancelled)
        ViewLog(chosen.Day);
}

// Linux cannot ask the viewer to open its window maximised.
void frmMain::ViewLog(std::int32_t lDate) {
    std::string path = LogFilePath(EventLogFolder().folder, DayText(lDate));
    if (FileTools::FileExists(path))
        OpenOnDesktop(path);
    else
        platform::ShowMessageBox("No log file exists for " + ShortDate(lDate),
                                 platform::MessageIcon::Information);
}

bool frmMain::CheckSettingsPassword() {
    if (!mSettings->UsePassword())
        return true;
    std::string answer;
    if (GoodInputBox("Please enter the Password:", "Settings Password", "", 0, answer, this, "*",
                     true, kButtonFace, nullptr))
        return false;
    if (Md5Hex(answer) != mSettings->Password()) {
        platform::ShowMessageBox("The password you entered was incorrect!",
                                 platform::MessageIcon::Critical);
        return false;
    }
    return true;
}

// The runners are ended before the dialog opens; a saved dialog's sequences are loaded into the
// lists, but the tests are not started again.
void frmMain::mnuOptionsTestsActions_Click() {
    if (mStartingActions || !CheckSettingsPassword())
        return;
    TerminateTests();
    frmTestsAndActions dialog(this);
    dialog.exec();
    if (!dialog.ChangesMade)
        return;
    LoadConfiguration();
    RefreshLists();
}

// The runners are ended before the dialog opens, and the tests are not started again.
void frmMain::mnuProgramSettings_Click() {
    if (mStartingActions || !CheckSettingsPassword())
        return;
    TerminateTests();
    mInSettings = true;
    frmOptions dialog(this);
    dialog.exec();
    mInSettings = false;
}

void frmMain::mnuHelpContents_Click() {
    OpenOnDesktop(HelpPage("index.html"));
}

void frmMain::mnuHelpSearch_Click() {
    OpenOnDesktop(HelpPage("search.html"));
}

// One about box at a time: the command brings an open one to the front.
void frmMain::mnuHelpAbout_Click() {
    if (!mAbout)
        mAbout = new frmAbout(this);
    mAbout->show();
    mAbout->raise();
    mAbout->activateWindow();
}

void frmMain::mnuOrvantaWebsite_Click() {
    OpenPage(ProductInfo::kHomeWebsite);
}

void frmMain::mnuOrvantaSupportWebsite_Click() {
    OpenPage(ProductInfo::kSupportWebsite);
}
