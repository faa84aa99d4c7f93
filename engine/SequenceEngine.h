// SequenceEngine: the rules of the start-up sequences, apart from any window. It holds the test
// and action tables and the state of the current test run (which tests have passed, whether each
// sequence is complete, the alternate countdown, which runners were found gone), takes the
// events of a run and answers each with the steps that the window is to carry out, in order.
#pragma once

#include "shared/ActionRecord.h"
#include "shared/ReplyMessage.h"
#include "shared/TestRecord.h"
#include "shared/modZelvane.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One thing the window is to do.
struct SequenceStep {
    enum class Kind {
        Log,           // write Text to the event log
        Trace,         // write Text to the debug trace at Level with the indentation action
        Status,        // show Text on the status line
        StartInitTool, // start the initialisation tool with the command line Text
        StartRunner,   // start the runner of test slot Index, then report RunnerStarted
        WatchRunners,  // check the runners every second (CheckRunners)
        StopWatchingRunners,
        StartCountdown, // tick the countdown every half second (Tick)
        StopCountdown,  // stop ticking the countdown
        StartActions,   // start the actions of the primary sequence (Primary) or the alternate one
        EndTests,       // end every runner, stop the countdown, clear the status, close the banner
        ShowBanner,     // show the banner of the alternate sequence
        Launch,         // start the program of action Index, then report ActionLaunched
        RefreshLists,   // the lists show changed states
        Minimise,       // minimise the window (it leaves the screen for the notification area)
        Refuse,         // write Text, why no program starts, into the event log and the trace
        Warn,           // show Text in a message box
    };
    Kind What;
    std::string Text;
    int Index = 0;
    bool Primary = false;
    std::int32_t Level = 0;
    std::int32_t Indent = 0;

    bool operator==(const SequenceStep&) const = default;
};

using SequenceSteps = std::vector<SequenceStep>;

// The tables of both sequences: a test slot per type and sequence (primary types 0 to 6, then
// alternate types 0 to 6) and the actions, the primary ones first, each in its configured order.
// Where the configuration may not name programs (RefusalOfProgramsIn), the refusal says why: the
// tests still run, but neither the initialisation tool nor any action starts.
struct SequenceTables {
    static constexpr int kTestSlots = 2 * kTestTypeCount;
    std::array<TestRecord, kTestSlots> Tests;
    std::vector<ActionRecord> Actions;
    std::string ProgramsRefused;
};

class SequenceEngine {
public:
    using Clock = std::chrono::system_clock;

    // New tables: whatever the last run did is gone, and no run is in progress until StartRun.
    void Load(SequenceTables tables);

    // A test run starts (at start-up and at Run Tests).
    SequenceSteps StartRun(bool useAlternate, std::int32_t alternateDelay, Clock::time_point now);
    // The runner of the slot started with this process id (0: it could not be started), held by
    // the handle taken at its start.
    SequenceSteps RunnerStarted(int slot, pid_t processId, platform::ProcessHandle runner = {});
    // A reply from the runner of a test: counts only when it finishes a test that the current run
    // still waits for.
    SequenceSteps ReplyArrived(const TesterReply& reply, std::int32_t alternateDelay,
                               Clock::time_point now);
    // The runners are checked; running tells whether a test's runner still runs. A runner that
    // has gone without a reply fails its test one check later (a reply sent just before it ended
    // is read in between).
    SequenceSteps CheckRunners(const std::function<bool(const TestRecord&)>& running);
    // The countdown's clock ticks.
    SequenceSteps Tick(Clock::time_point now);
    // The runners have been ended: the countdown is off.
    void TestsEnded();
    // The actions of a sequence start; the answer names each action to launch.
    SequenceSteps ActionsStart(bool primary);
    // The program of the action started (failure "") or did not, for the reason given ("not
    // found", say), which the trace adds to its line.
    SequenceSteps ActionLaunched(int index, const std::string& failure);
    // Every action of the sequence has been launched.
    SequenceSteps ActionsFinished(bool primary);

    // The slot a reply names: the first of its sequence and type, whether enabled or not.
    std::optional<int> SlotOf(const TesterReply& reply) const;

    const SequenceTables& Tables() const { return mTables; }
    bool PrimaryComplete() const { return mPrimaryComplete; }
    bool AlternateComplete() const { return mAlternateComplete; }
    bool CountdownRunning() const { return mCountdownRunning; }
    Clock::time_point AlternateStart() const { return mAlternateStart; }

private:
    bool SequenceComplete(bool primary) const;
    std::string InitToolCommandLine() const;
    // The sequence has actions that the refusal keeps from starting.
    bool RefusesActions(bool primary) const;
    void StartCountdown(SequenceSteps& steps, std::int32_t delay, Clock::time_point now);

    SequenceTables mTables;
    bool mRunning = false; // a test run is in progress
    bool mPrimaryComplete = false;
    bool mAlternateComplete = false;
    bool mCountdownRunning = false;
    Clock::time_point mAlternateStart;
    // Slots whose runner was found gone at the last check.
    std::array<bool, SequenceTables::kTestSlots> mRunnerGone{};
};
