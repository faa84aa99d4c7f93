// Carrying out the sequence engine's answers: the initialisation tool, one runner per enabled
// test, ending the runners, the countdown, the banner and the actions of a sequence.
#include "engine/frmAlternateActive.h"
#include "engine/frmMain.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "platform/Processes.h"
#include "platform/qt/ChildReaper.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/CoreTools.h"

#include <QAction>
#include <QMenu>

namespace {

const char* const kRunnerFileName = "ovZelvaneTester";
// Ending runners stops after this many attempts, so that a runner that cannot be ended (one that
// does not go away) cannot hold the program for ever.
constexpr int kMaxTerminateAttempts = 50;

// A runner held by the handle taken at its start runs until the handle says it has ended, even
// when its id has meanwhile passed to another process; without a handle (no process descriptors)
// its id is asked.
bool RunnerRuns(const TestRecord& test) {
    return test.Runner ? !test.Runner.HasEnded() : IsProcessRunning(test.ProcessId);
}

} // namespace

void frmMain::Apply(const SequenceSteps& steps) {
    using Kind = SequenceStep::Kind;
    for (const SequenceStep& step : steps) {
        if (mUnloaded) // the session ended while an action ran
            return;
        switch (step.What) {
        case Kind::Log:
            WriteToLogFile(step.Text);
            break;
        case Kind::Trace:
            WriteDebugLog(step.Text, step.Level, step.Indent);
            break;
        case Kind::Status:
            ShowStatus(QString::fromStdString(step.Text));
            break;
        case Kind::StartInitTool:
            StartInitTool(step.Text);
            break;
        case Kind::StartRunner:
            StartRunner(step.Index);
            break;
        case Kind::WatchRunners:
            tmrCheckTestProcesses.start();
            break;
        case Kind::StopWatchingRunners:
            tmrCheckTestProcesses.stop();
            break;
        case Kind::StartCountdown:
            tmrStartAlternateAction.start();
            break;
        case Kind::StopCountdown:
            tmrStartAlternateAction.stop();
            break;
        case Kind::StartActions:
            TriggerActionSequence(step.Primary);
            break;
        case Kind::EndTests:
            TerminateTests();
            break;
        case Kind::ShowBanner:
            mAlternateActive = std::make_unique<frmAlternateActive>();
            mAlternateActive->show();
            break;
        case Kind::Launch:
            LaunchAction(step.Index);
            break;
        case Kind::RefreshLists:
            RefreshLists();
            break;
        case Kind::Minimise:
            MinimiseToTray();
            break;
        case Kind::Refuse:
            LogRefusal(step.Text);
            break;
        case Kind::Warn:
            platform::ShowMessageBox(step.Text, platform::MessageIcon::Exclamation);
            break;
        }
    }
}

void frmMain::TriggerTestSequence() {
    if (mInSettings)
        return;
    Apply(mEngine.StartRun(mSettings->UseAlternateSequence(), mSettings->AlternateSequenceDelay(),
                           SequenceEngine::Clock::now()));
}

void frmMain::StartRunner(int slot) {
    const TestRecord& test = mEngine.Tables().Tests[slot];
    std::string line = TesterCommandLine(mReplyPort, test.TestType, test.IsPrimary, test.Data);
    CoreTools::ProcessInfo info;
    // The runner joins its arguments with blanks: the whole line goes as one argument.
    std::string program = platform::JoinPath(platform::ProgramFolder(), kRunnerFileName);
    CoreTools::RunProgram(program, {line}, false, CoreTools::kShowHidden, info);
    // The child reaper's descriptor of the runner, opened at its start: the event loop has not
    // run since, so the runner cannot have been reaped.
    Apply(mEngine.RunnerStarted(slot, info.ProcessId,
                                platform::qt::ChildReaper::Instance().Handle(info.ProcessId)));
}

void frmMain::StartInitTool(const std::string& line) {
    CoreTools::ProcessInfo info;
    CoreTools::RunProgram(platform::JoinPath(platform::ProgramFolder(), "InitTool/ZelvaneInit"),
                          platform::SplitCommandLine(line), false, CoreTools::kShowDefault, info);
}

void frmMain::TerminateTests() {
    WriteDebugLog("Start TerminateTests", 5, IndentAfter);
    tmrCheckTestProcesses.stop();
    // The runners of this run, through the handles taken at their start (also when their program
    // file has been moved away; never another process that has taken the id of one that ended);
    // then the user's runners of the program folder whose Zelvane has gone. Other users' runners,
    // and those of another Zelvane that still runs, are theirs to end.
    for (const TestRecord& test : mEngine.Tables().Tests)
        if (test.Runner && !test.Runner.HasEnded())
            EndRunner(test.Runner);
    std::string runner = platform::JoinPath(platform::ProgramFolder(), kRunnerFileName);
    std::string zelvane =
        platform::JoinPath(platform::ProgramFolder(), platform::ProgramFileName());
    platform::ProcessHandle orphan = platform::FindOrphanByProgram(runner, zelvane);
    for (int attempt = 0; orphan && attempt < kMaxTerminateAttempts; ++attempt) {
        EndRunner(orphan);
        orphan = platform::FindOrphanByProgram(runner, zelvane);
    }
    if (orphan)
        WriteDebugLog("Test Process " + std::to_string(orphan.Id()) + " could not be ended", -1,
                      IndentNone);
    tmrStartAlternateAction.stop();
    mEngine.TestsEnded();
    ShowStatus("");
    WriteDebugLog("Unload frmAlternateActive", -1, IndentNone);
    mAlternateActive.reset();
    WriteDebugLog("End TerminateTests", 5, UnindentBefore);
}

void frmMain::EndRunner(const platform::ProcessHandle& runner) {
    WriteDebugLog("Terminate Test Process " + std::to_string(runner.Id()), -1, IndentNone);
    platform::EndProcess(runner);
}

void frmMain::tmrCheckTestProcesses_Timer() {
    Apply(mEngine.CheckRunners(RunnerRuns));
}

void frmMain::tmrStartAlternateAction_Timer() {
    Apply(mEngine.Tick(SequenceEngine::Clock::now()));
}

void frmMain::TriggerActionSequence(bool bPrimary) {
    EnableCommands(false);
    Apply(mEngine.ActionsStart(bPrimary));
    if (mUnloaded) { // the session ended while an action ran
        WriteDebugLog("Exit frmMain:TriggerActionSequence - Zelvane is shutting down", 10,
                      UnindentBefore);
        return;
    }
    EnableCommands(true);
    Apply(mEngine.ActionsFinished(bPrimary));
}

// The settings and Run Tests commands are off while the actions start: they would end the
// runners or reload the tables under the running sequence.
void frmMain::EnableCommands(bool enabled) {
    mStartingActions = !enabled;
    mnuOptions->setEnabled(enabled);
    mnuRunTests->setEnabled(enabled);
}

// Starts the action's program with its command line split into arguments (never through a
// shell), minimised when the action says so. Root starts no program that others can change: the
// action fails as one whose program is missing, and the event log says why.
void frmMain::LaunchAction(int index) {
    const ActionRecord action = mEngine.Tables().Actions[static_cast<size_t>(index)];
    if (std::string refusal = RefusalOfProgram(action.Data); !refusal.empty()) {
        LogRefusal(refusal);
        Apply(mEngine.ActionLaunched(index, "refused for its owner"));
        return;
    }
    CoreTools::ProcessInfo info;
    std::int32_t show =
        action.StartMinimized ? CoreTools::kShowMinimisedNoActivate : CoreTools::kShowNormal;
    bool started =
        CoreTools::RunProgram(action.Data, platform::SplitCommandLine(action.CommandLine),
                              action.WaitFor, show, info) != 0;
    Apply(mEngine.ActionLaunched(index, started ? "" : WhyProgramDidNotStart(action.Data)));
}
