// The action sequences and the alternate countdown.
#include "engine/frmAlternateActive.h"
#include "engine/frmMain.h"
#include "platform/Processes.h"
#include "platform/qt/uHoverButton.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/toolkit/CoreTools.h"

#include <QAction>
#include <QMenu>

void frmMain::TriggerActionSequence(bool bPrimary) {
    const std::string s = bPrimary ? "Primary" : "Alternate";
    WriteDebugLog("Start frmMain:TriggerActionSequence", 10, IndentAfter);
    WriteToLogFile("Starting " + s + " action sequence");
    TerminateTests();
    EnableCommands(false);
    cmdStatusCaption->Caption(QString::fromStdString(s + " Sequence Started"));
    if (!bPrimary) {
        mAlternateActive = std::make_unique<frmAlternateActive>();
        mAlternateActive->show();
    }
    bool errors = false;
    for (size_t n = 1; n <= mActions.size() && !mUnloaded; ++n) {
        ActionRecord& action = mActions[n - 1];
        if (action.IsPrimary != bPrimary)
            continue;
        errors = !LaunchAction(action) || errors;
        RefreshLists();
    }
    if (mUnloaded) { // the session ended while an action ran
        WriteDebugLog("Exit frmMain:TriggerActionSequence - Zelvane is shutting down", 10,
                      UnindentBefore);
        return;
    }
    EnableCommands(true);
    if (errors) {
        WriteToLogFile(s + " action sequence finished WITH ERRORS");
    } else {
        showMinimized();
        WriteToLogFile(s + " action sequence finished");
    }
    WriteDebugLog("Finish frmMain:TriggerActionSequence", 10, UnindentBefore);
}

// The settings and Run Tests commands are off while the actions start: they would end the
// runners or reload the tables under the running sequence.
void frmMain::EnableCommands(bool enabled) {
    mStartingActions = !enabled;
    mnuOptions->setEnabled(enabled);
    mnuRunTests->setEnabled(enabled);
}

// Starts the action's program with its command line split into arguments (never through a
// shell). Linux has no general way to start a program minimised: every program starts
// normally.
bool frmMain::LaunchAction(ActionRecord& action) {
    WriteDebugLog("Launching " + action.Data + ", " + action.CommandLine, 10, IndentNone);
    CoreTools::ProcessInfo info;
    bool started =
        CoreTools::RunProgram(action.Data, platform::SplitCommandLine(action.CommandLine),
                              action.WaitFor, info) != 0;
    WriteDebugLog(started ? "Launched OK" : "Failed to Launch", 10, IndentNone);
    if (!started)
        action.Failed = true;
    action.Launched = true;
    return started;
}

void frmMain::tmrStartAlternateAction_Timer() {
    QDateTime now = QDateTime::currentDateTime();
    qint64 left = now.secsTo(mAlternateStart);
    cmdStatusCaption->Caption(
        QString("Alternate Sequence Start in %1 seconds").arg(CoreTools::MaxOf(left, 0)));
    if (mAlternateStart < now) {
        tmrStartAlternateAction.stop();
        TriggerActionSequence(false);
    }
}
