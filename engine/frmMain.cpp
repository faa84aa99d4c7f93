/*
 * Runs the main window's life. The constructor builds the window, its timers and a ReplyListener
 * whose proven replies go to sckReply_DataArrival. Form_Load reads the debug switch, stops when
 * another instance runs, writes the log header, loads the configuration, opens the reply port and
 * starts the test sequence. Form_Unload undoes all of this only once, whichever path calls it
 * first, and Form_Load's result says whether the program should keep running.
 */
#include "engine/frmMain.h"

#include "dialogs/DesktopOpener.h"
#include "engine/ReplyListener.h"
#include "engine/frmAlternateActive.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/FileTools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStringList>

namespace {

const char* const kAsterisks = "*************************";

// The program's arguments as one text, as the debug switch is read from it.
std::string ArgumentText() {
    QStringList arguments = QCoreApplication::arguments();
    // The program path is dropped, and the remaining arguments are joined with single spaces.
    arguments.removeFirst();
    return arguments.join(' ').toStdString();
}

std::string UpdateInformationFile() {
    return platform::JoinPath(platform::ProgramFolder(), "UPDATES.RTF");
}

} // namespace

frmMain::frmMain() {
    BuildWindow();
    // The half-second interval matches the Tick cadence that the StartCountdown step asks for, and
    // the one-second interval below matches WatchRunners.
    tmrStartAlternateAction.setInterval(500);
    connect(&tmrStartAlternateAction, &QTimer::timeout, this,
            &frmMain::tmrStartAlternateAction_Timer);
    tmrCheckTestProcesses.setInterval(1000);
    connect(&tmrCheckTestProcesses, &QTimer::timeout, this, &frmMain::tmrCheckTestProcesses_Timer);
    tmrHideToTray.setSingleShot(true);
    // As a zero-interval single shot, the hide runs once control is back in the event loop.
    tmrHideToTray.setInterval(0);
    connect(&tmrHideToTray, &QTimer::timeout, this, &frmMain::tmrHideToTray_Timer);
    // The listener is parented to the window, so it is deleted with it; both callbacks capture
    // this.
    sckReply = new ReplyListener(
        [this](const TesterReply& reply) { return HeldRunnerOf(reply); },
        [this](const TesterReply& reply, pid_t runner) { sckReply_DataArrival(reply, runner); },
        this);
}

frmMain::~frmMain() = default;

bool frmMain::Form_Load() {
    InitDebugMode(ArgumentText());
    if (CoreTools::PreviousInstanceRunning()) {
        // Unloading here, before the settings exist, leaves mSettings empty, so Form_Unload ends
        // no runners.
        Form_Unload();
        return false;
    }
    mSettings = std::make_unique<CSettings>();
    LogFolderInForce log = EventLogFolder();
    // The log folder is created first, so the first log line has somewhere to go.
    if (!FileTools::FolderExists(log.folder))
        FileTools::CreateFolder(log.folder);
    WriteToLogFile(kAsterisks);
    WriteToLogFile("Zelvane is starting up");
    for (const std::string& refusal : {log.refusal, DebugPathRefusal()})
        if (!refusal.empty())
            LogRefusal(refusal);
    AddTrayIcon();
    if (IsUpdateInformationNewer(UpdateInformationFile(), kSettingsKey))
        mnuUpdateInfo_Click();
    LoadConfiguration();
    RefreshLists();
    // On failure the log names the whole port range, a message box follows, and the window
    // unloads.
    if (!OpenListenPort()) {
        std::string ports = "from " + std::to_string(kFirstReplyPort) + " up";
        WriteToLogFile("Unable to open listen port to receive test replies: no port " + ports +
                       " could be opened. Look for another program or user holding the ports " +
                       ports + ".");
        platform::ShowMessageBox("Unable to open listen port to receive test replies!",
                                 platform::MessageIcon::Critical);
        Form_Unload();
        return false;
    }
    ShowStatus("");
    show();
    TriggerTestSequence();
    // The test sequence may itself unload the window, in which case the result is false.
    return !mUnloaded;
}

void frmMain::Form_Unload() {
    // closeEvent and each failure path call this, so only the first call does the work.
    if (mUnloaded)
        return;
    mUnloaded = true;
    WriteDebugLog("Start frmMain.Unload", 5, IndentAfter);
    if (mSettings) // a second instance has none, and leaves the running instance's runners alone
        TerminateTests();
    sckReply->Close();
    WriteDebugLog("Remove Shell Notification Icon", -1, IndentNone);
    RemoveTrayIcon();
    WriteDebugLog("Write Log Entries", -1, IndentNone);
    WriteToLogFile("Zelvane is shutting down");
    WriteToLogFile(std::string(kAsterisks) + "\r\n");
    mSettings.reset();
    mAlternateActive.reset();
    // Every other top-level window closes too, so none outlives the main one.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this)
            window->close();
    hide();
    WriteDebugLog("End frmMain.Unload", 5, UnindentBefore);
    emit Unloaded();
}

void frmMain::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmMain::mnuUpdateInfo_Click() {
    std::string path = UpdateInformationFile();
    // With a size of zero or less nothing opens, and the stored date stays as it was.
    if (FileTools::GetFileSize(path) <= 0)
        return;
    OpenOnDesktop(path);
    StoreUpdateInformationFileDate(path, kSettingsKey);
}
