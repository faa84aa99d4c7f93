// The test run: the initialisation tool, one runner per enabled test, and ending the runners.
#include "engine/frmAlternateActive.h"
#include "engine/frmMain.h"
#include "platform/Locations.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "platform/qt/uHoverButton.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/CoreTools.h"

namespace {

const char* const kRunnerFileName = "ovZelvaneTester";
// Ending runners stops after this many attempts, so that a runner that cannot be ended (another
// user's, or one that does not go away) cannot hold the program for ever.
constexpr int kMaxTerminateAttempts = 50;

// An action that starts one of the maker's programs.
bool IsMakerProgram(const std::string& path) {
    std::string lower = platform::LowerCase(path);
    return lower.find("/veltrane") != std::string::npos ||
           lower.find("/orvanta") != std::string::npos;
}

std::string CountItem(const char* name, int count) {
    return count != 0 ? std::string(" /") + name + "=" + std::to_string(count) : "";
}

} // namespace

void frmMain::TriggerTestSequence() {
    if (mInSettings)
        return;
    mPrimaryComplete = true;
    mAlternateComplete = true;
    bool alternate = mSettings->UseAlternateSequence();
    cmdStatusCaption->Caption(alternate ? "Checking Primary and Alternate tests"
                                        : "Checking Primary tests");
    StartInitTool();
    WriteToLogFile("Start Tests");
    mRunnerGone = {};
    for (TestRecord& test : mTests) {
        if (!test.Enabled)
            continue;
        (test.IsPrimary ? mPrimaryComplete : mAlternateComplete) = false;
        WriteToLogFile(std::string(test.IsPrimary ? "Primary" : "Alternate") +
                       " test: " + TestTypeName(test.TestType) + " " + test.Data);
        StartRunner(test);
    }
    WriteToLogFile("\r\n");
    if (!mPrimaryComplete || !mAlternateComplete)
        tmrCheckTestProcesses.start();
    if (mPrimaryComplete) {
        WriteToLogFile("No Primary Tests, so effectively all Complete");
        tmrStartAlternateAction.stop();
        TriggerActionSequence(true);
    } else if (alternate && mAlternateComplete) {
        StartAlternateCountdown();
        WriteToLogFile(
            "No Alternate Tests, so effectively all complete.  Alternate Sequence Start in " +
            std::to_string(mSettings->AlternateSequenceDelay()) + " seconds");
    }
}

void frmMain::StartRunner(TestRecord& test) {
    std::string line = TesterCommandLine(mReplyPort, test.TestType, test.IsPrimary, test.Data);
    CoreTools::ProcessInfo info;
    // The runner joins its arguments with blanks: the whole line goes as one argument.
    std::string program = platform::JoinPath(platform::ProgramFolder(), kRunnerFileName);
    if (CoreTools::RunProgram(program, {line}, false, info) == 0)
        WriteToLogFile("ZelvaneTester failed to execute");
    else
        test.ProcessId = info.ProcessId;
}

void frmMain::StartInitTool() {
    std::string line;
    for (const TestRecord& test : mTests)
        if (test.Enabled)
            line += std::string(" /") + (test.IsPrimary ? "p" : "a") + "pndwois"[test.TestType];
    int counts[2][2] = {}; // [primary][all, maker's]
    for (const ActionRecord& action : mActions) {
        if (action.Data.empty())
            continue;
        ++counts[action.IsPrimary][0];
        counts[action.IsPrimary][1] += IsMakerProgram(action.Data);
    }
    line += CountItem("PAcTot", counts[1][0]) + CountItem("PVtAcTot", counts[1][1]) +
            CountItem("AAcTot", counts[0][0]) + CountItem("AVtAcTot", counts[0][1]);
    CoreTools::ProcessInfo info;
    CoreTools::RunProgram(platform::JoinPath(platform::ProgramFolder(), "InitTool/ZelvaneInit"),
                          platform::SplitCommandLine(line), false, info);
}

void frmMain::TerminateTests() {
    WriteDebugLog("Start TerminateTests", 5, IndentAfter);
    tmrCheckTestProcesses.stop();
    // The runners of this run by their ids, also when their program file has been moved away.
    for (const TestRecord& test : mTests)
        if (platform::IsOwnChild(test.ProcessId))
            EndRunner(test.ProcessId);
    std::string folder = platform::ProgramFolder();
    pid_t id = CoreTools::FindProcess(folder, kRunnerFileName);
    for (int attempt = 0; id != 0 && attempt < kMaxTerminateAttempts; ++attempt) {
        EndRunner(id);
        id = CoreTools::FindProcess(folder, kRunnerFileName);
    }
    if (id != 0)
        WriteDebugLog("Test Process " + std::to_string(id) + " could not be ended", -1, IndentNone);
    tmrStartAlternateAction.stop();
    cmdStatusCaption->Caption("");
    WriteDebugLog("Unload frmAlternateActive", -1, IndentNone);
    mAlternateActive.reset();
    WriteDebugLog("End TerminateTests", 5, UnindentBefore);
}

void frmMain::EndRunner(pid_t id) {
    WriteDebugLog("Terminate Test Process " + std::to_string(id), -1, IndentNone);
    platform::EndProcess(id);
}

// A runner that has gone without a reply: its test is marked failed one check later (a reply
// sent just before the runner ended is read in between).
void frmMain::tmrCheckTestProcesses_Timer() {
    bool pending = false;
    bool failed = false;
    for (TestRecord& test : mTests) {
        if (!test.Enabled || test.Finished)
            continue;
        bool& gone = mRunnerGone[&test - mTests.data()];
        if (IsProcessRunning(test.ProcessId)) {
            pending = true;
        } else if (!gone) {
            gone = true;
            pending = true;
        } else {
            test.Finished = true;
            test.Failed = true;
            failed = true;
            WriteToLogFile(std::string("Test Failed: ") +
                           (test.IsPrimary ? "Primary" : "Alternate") + " " + test.Name);
        }
    }
    if (!pending)
        tmrCheckTestProcesses.stop();
    if (failed)
        RefreshLists();
}

void frmMain::StartAlternateCountdown() {
    mAlternateStart = QDateTime::currentDateTime().addSecs(mSettings->AlternateSequenceDelay());
    tmrStartAlternateAction.start();
}
