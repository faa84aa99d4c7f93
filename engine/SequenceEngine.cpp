// The rules of a test run: starting it, the replies, the runner check, the countdown and the
// action sequences, each answered with the window's steps.
#include "engine/SequenceEngine.h"

#include "platform/Text.h"
#include "shared/DebugTrace.h"
#include "shared/modZelvane.h"

#include <algorithm>

namespace {

using Kind = SequenceStep::Kind;

// A step that carries only its kind; the text stays empty and every other field keeps its default.
SequenceStep Do(Kind what) {
    return {what, ""};
}
SequenceStep Log(std::string text) {
    return {Kind::Log, std::move(text)};
}
// Every trace step made here goes out at level 10; only the indentation action varies, so the
// window can pair an IndentAfter with a later UnindentBefore.
SequenceStep Trace(std::string text, std::int32_t indent = IndentNone) {
    return {Kind::Trace, std::move(text), 0, false, 10, indent};
}
SequenceStep Status(std::string text) {
    return {Kind::Status, std::move(text)};
}
// Index carries a test slot for StartRunner or a position in the action table for Launch.
SequenceStep Indexed(Kind what, int index) {
    return {what, "", index};
}

// The initialisation tool's letter of each test type.
constexpr char kInitToolLetters[] = "pndwois";
// sizeof counts the closing NUL, hence the minus one; with a letter per type, InitToolCommandLine
// can index the string by any TestType below kTestTypeCount.
static_assert(sizeof kInitToolLetters - 1 == kTestTypeCount, "a letter for every test type");

std::string SequenceName(bool primary) {
    return primary ? "Primary" : "Alternate";
}

// An action that starts one of the maker's programs.
bool IsMakerProgram(const std::string& path) {
    // Lowercasing makes the match ignore case, and either fragment may sit anywhere in the path,
    // not only at its end.
    std::string lower = platform::LowerCase(path);
    return lower.find("/veltrane") != std::string::npos ||
           lower.find("/orvanta") != std::string::npos;
}

// A zero count leaves the item out entirely; ("PAcTot", 3) gives " /PAcTot=3".
std::string CountItem(const char* name, int count) {
    return count != 0 ? std::string(" /") + name + "=" + std::to_string(count) : "";
}

} // namespace

void SequenceEngine::Load(SequenceTables tables) {
    mTables = std::move(tables);
    // With mRunning false, ReplyArrived ignores every reply until StartRun; the completion flags
    // and countdown keep their old values until StartRun resets them.
    mRunning = false;
}

SequenceSteps SequenceEngine::StartRun(bool useAlternate, std::int32_t alternateDelay,
                                       Clock::time_point now) {
    mRunning = true;
    mCountdownRunning = false;
    // Both sequences start out complete, and each enabled test clears its own sequence's flag in
    // the loop below, so a sequence without enabled tests stays complete.
    mPrimaryComplete = true;
    mAlternateComplete = true;
    // Gone marks from the last run are cleared, so that no test fails at its first check on the
    // strength of an old runner.
    mRunnerGone = {};
    SequenceSteps steps = {
        Status(useAlternate ? "Checking Primary and Alternate tests" : "Checking Primary tests")};
    // With a refusal the initialisation tool is not started; a Refuse step carrying the reason
    // takes its place.
    if (mTables.ProgramsRefused.empty())
        steps.push_back({Kind::StartInitTool, InitToolCommandLine()});
    else
        steps.push_back({Kind::Refuse, mTables.ProgramsRefused});
    steps.push_back(Log("Start Tests"));
    for (int slot = 0; slot < SequenceTables::kTestSlots; ++slot) {
        const TestRecord& test = mTables.Tests[slot];
        if (!test.Enabled)
            continue;
        (test.IsPrimary ? mPrimaryComplete : mAlternateComplete) = false;
        steps.push_back(Log(SequenceName(test.IsPrimary) + " test: " + TestTypeName(test.TestType) +
                            " " + test.Data));
        steps.push_back(Indexed(Kind::StartRunner, slot));
    }
    steps.push_back(Log("\r\n"));
    // Runners are watched only when at least one enabled test is waiting for a reply.
    if (!mPrimaryComplete || !mAlternateComplete)
        steps.push_back(Do(Kind::WatchRunners));
    // With no enabled primary test, the primary actions start at once (Primary true). Alternate
    // replies that come later start no countdown, since ReplyArrived needs the primary sequence to
    // be incomplete.
    if (mPrimaryComplete) {
        steps.push_back(Log("No Primary Tests, so effectively all Complete"));
        steps.push_back(Do(Kind::StopCountdown));
        steps.push_back({Kind::StartActions, "", 0, true});
    } else if (useAlternate && mAlternateComplete) {
        StartCountdown(steps, alternateDelay, now);
        steps.push_back(
            Log("No Alternate Tests, so effectively all complete.  Alternate Sequence Start in " +
                std::to_string(alternateDelay) + " seconds"));
    }
    return steps;
}

SequenceSteps SequenceEngine::RunnerStarted(int slot, pid_t processId,
                                            platform::ProcessHandle runner) {
    // A failed start only writes to the log; the slot keeps its earlier process id and handle.
    if (processId == 0)
        return {Log("ZelvaneTester failed to execute")};
    // The id and handle are stored in the test record, where the window reads them through
    // Tables().
    mTables.Tests[slot].ProcessId = processId;
    mTables.Tests[slot].Runner = std::move(runner);
    return {};
}

// A linear scan in slot order that matches only sequence and type, so the first slot of that pair
// wins.
std::optional<int> SequenceEngine::SlotOf(const TesterReply& reply) const {
    for (int slot = 0; slot < SequenceTables::kTestSlots; ++slot) {
        const TestRecord& test = mTables.Tests[slot];
        if (test.IsPrimary == reply.IsPrimary && test.TestType == reply.TestType)
            return slot;
    }
    return std::nullopt;
}

// A reply that finishes no test the run waits for (none matches, the test is not enabled, or it
// has finished already) changes nothing: so no message can start a sequence's actions a second
// time or push the countdown back. A primary completion still wins over a running countdown or
// alternate actions that have started.
SequenceSteps SequenceEngine::ReplyArrived(const TesterReply& reply, std::int32_t alternateDelay,
                                           Clock::time_point now) {
    std::optional<int> slot = SlotOf(reply);
    if (!mRunning || !slot)
        return {};
    TestRecord& test = mTables.Tests[*slot];
    if (!test.Enabled || test.Finished)
        return {};
    // Setting Finished makes a repeated reply for this test stop at the check above and change
    // nothing.
    test.Finished = true;
    test.Failed = false;
    SequenceSteps steps = {
        Log("Test Success: " + SequenceName(test.IsPrimary) + " " + TestTypeName(test.TestType)),
        Do(Kind::RefreshLists)};
    // The test was just marked finished, so it counts here; the sequence is complete once no
    // enabled test of it is unfinished or failed.
    bool all = SequenceComplete(reply.IsPrimary);
    if (reply.IsPrimary) {
        mPrimaryComplete = all;
        if (all) {
            steps.push_back(Log("All Primary Tests Complete"));
            steps.push_back(Do(Kind::StopCountdown));
            // Clearing the flag makes Tick return nothing, so a running alternate countdown can no
            // longer start the alternate actions.
            mCountdownRunning = false;
            steps.push_back({Kind::StartActions, "", 0, true});
        }
    } else {
        mAlternateComplete = all;
        // The countdown starts only while the primary sequence is still open; with delay 30 at
        // time T, the alternate actions become due at T+30 s.
        if (all && !mPrimaryComplete) {
            StartCountdown(steps, alternateDelay, now);
            steps.push_back(Log("All Alternate Tests Complete.  Alternate Sequence Start in " +
                                std::to_string(alternateDelay) + " seconds"));
        }
    }
    return steps;
}

SequenceSteps SequenceEngine::CheckRunners(const std::function<bool(const TestRecord&)>& running) {
    SequenceSteps steps;
    bool pending = false;
    for (int slot = 0; slot < SequenceTables::kTestSlots; ++slot) {
        TestRecord& test = mTables.Tests[slot];
        if (!test.Enabled || test.Finished)
            continue;
        bool runs = running(test);
        // A runner must be seen gone at two checks in a row before its test fails. Check 1 sees it
        // running, check 2 sees it gone and marks it, check 3 still sees it gone and fails the
        // test; a runner seen running again clears the mark.
        if (runs || !mRunnerGone[slot]) {
            mRunnerGone[slot] = !runs;
            pending = true;
            continue;
        }
        // A failed test keeps its sequence incomplete for good, because SequenceComplete treats
        // Failed like unfinished.
        test.Finished = true;
        test.Failed = true;
        steps.push_back(Log("Test Failed: " + SequenceName(test.IsPrimary) + " " + test.Name));
    }
    if (!steps.empty())
        steps.push_back(Do(Kind::RefreshLists));
    // Watching stops once no enabled test is left waiting.
    if (!pending)
        steps.push_back(Do(Kind::StopWatchingRunners));
    return steps;
}

SequenceSteps SequenceEngine::Tick(Clock::time_point now) {
    if (!mCountdownRunning)
        return {};
    // duration_cast truncates, so 29.6 s left shows as 29; once the time has passed, the shown
    // value is held at 0.
    auto left = std::chrono::duration_cast<std::chrono::seconds>(mAlternateStart - now).count();
    SequenceSteps steps = {Status("Alternate Sequence Start in " +
                                  std::to_string(std::max<std::int64_t>(left, 0)) + " seconds")};
    // The comparison is strict, so the actions start at the first tick after the start time has
    // passed; with half-second ticks this is up to about half a second late.
    if (mAlternateStart < now) {
        mCountdownRunning = false;
        steps.push_back(Do(Kind::StopCountdown));
        steps.push_back({Kind::StartActions, "", 0, false});
    }
    return steps;
}

void SequenceEngine::TestsEnded() {
    // Only the flag changes; stopping the timer is the window's job, done through the EndTests
    // step.
    mCountdownRunning = false;
}

SequenceSteps SequenceEngine::ActionsStart(bool primary) {
    const std::string s = SequenceName(primary);
    // The IndentAfter trace here pairs with the UnindentBefore trace in ActionsFinished. EndTests
    // comes before any launch, so the runners and countdown are ended first.
    SequenceSteps steps = {Trace("Start frmMain:TriggerActionSequence", IndentAfter),
                           Log("Starting " + s + " action sequence"), Do(Kind::EndTests),
                           Status(s + " Sequence Started")};
    if (!primary)
        steps.push_back(Do(Kind::ShowBanner));
    bool refused = RefusesActions(primary);
    if (refused)
        steps.push_back({Kind::Refuse, mTables.ProgramsRefused});
    for (size_t n = 0; n < mTables.Actions.size(); ++n) {
        ActionRecord& action = mTables.Actions[n];
        if (action.IsPrimary != primary)
            continue;
        // A refused action is marked both Failed and Launched but gets no Launch step, so
        // ActionsFinished reports this sequence as finished WITH ERRORS.
        if (refused) {
            action.Failed = true;
            action.Launched = true;
            steps.push_back(Trace("Not launched: " + action.Data + ", " + action.CommandLine));
        } else {
            steps.push_back(Trace("Launching " + action.Data + ", " + action.CommandLine));
            // The index is the action's position in the whole table, not within its sequence;
            // ActionLaunched uses it as it stands.
            steps.push_back(Indexed(Kind::Launch, static_cast<int>(n)));
        }
    }
    if (refused)
        steps.push_back(Do(Kind::RefreshLists));
    return steps;
}

SequenceSteps SequenceEngine::ActionLaunched(int index, const std::string& failure) {
    // The index must come from a Launch step; it is used unchecked.
    ActionRecord& action = mTables.Actions[static_cast<size_t>(index)];
    if (!failure.empty())
        action.Failed = true;
    // Launched is set whether or not the start worked; only a non-empty failure sets Failed, which
    // ActionsFinished reads.
    action.Launched = true;
    return {Trace(failure.empty() ? "Launched OK" : "Failed to Launch: " + failure),
            Do(Kind::RefreshLists)};
}

// With errors the window keeps its state, so that the red cross stays in view.
SequenceSteps SequenceEngine::ActionsFinished(bool primary) {
    const std::string s = SequenceName(primary);
    // Refused actions count as errors too, because ActionsStart marked them Failed.
    bool errors = std::any_of(mTables.Actions.begin(), mTables.Actions.end(),
                              [primary](const ActionRecord& action) {
                                  return action.IsPrimary == primary && action.Failed;
                              });
    SequenceSteps steps;
    if (errors) {
        steps.push_back(Log(s + " action sequence finished WITH ERRORS"));
    } else {
        steps.push_back(Do(Kind::Minimise));
        steps.push_back(Log(s + " action sequence finished"));
    }
    // The message box comes after the log line whenever the refusal kept actions of this sequence
    // from starting.
    if (RefusesActions(primary))
        steps.push_back({Kind::Warn, mTables.ProgramsRefused});
    steps.push_back(Trace("Finish frmMain:TriggerActionSequence", UnindentBefore));
    return steps;
}

bool SequenceEngine::RefusesActions(bool primary) const {
    // The result is false when the sequence has no actions at all, so an empty sequence gets
    // neither Refuse nor Warn steps.
    return !mTables.ProgramsRefused.empty() &&
           std::any_of(
               mTables.Actions.begin(), mTables.Actions.end(),
               [primary](const ActionRecord& action) { return action.IsPrimary == primary; });
}

bool SequenceEngine::SequenceComplete(bool primary) const {
    return std::none_of(
        mTables.Tests.begin(), mTables.Tests.end(), [primary](const TestRecord& test) {
            // none_of over the whole table: with no enabled test in the sequence, the result is
            // true.
            return test.IsPrimary == primary && test.Enabled && (!test.Finished || test.Failed);
        });
}

std::string SequenceEngine::InitToolCommandLine() const {
    std::string line;
    // For each enabled test in slot order this adds " /p" or " /a" plus the type's letter; an
    // enabled primary test of type 0 and an alternate one of type 2 give " /pp /ad".
    for (const TestRecord& test : mTables.Tests)
        if (test.Enabled)
            line +=
                std::string(" /") + (test.IsPrimary ? "p" : "a") + kInitToolLetters[test.TestType];
    // The first index is IsPrimary converted to 0 or 1, so row 1 holds primary counts and row 0
    // holds alternate ones.
    int counts[2][2] = {}; // [primary][all, maker's]
    for (const ActionRecord& action : mTables.Actions) {
        if (action.Data.empty())
            continue;
        ++counts[action.IsPrimary][0];
        // The bool adds 0 or 1, counting the maker's programs among the actions that have Data.
        counts[action.IsPrimary][1] += IsMakerProgram(action.Data);
    }
    // Two primary actions, one of them the maker's, and no alternate ones append " /PAcTot=2
    // /PVtAcTot=1".
    return line + CountItem("PAcTot", counts[1][0]) + CountItem("PVtAcTot", counts[1][1]) +
           CountItem("AAcTot", counts[0][0]) + CountItem("AVtAcTot", counts[0][1]);
}

void SequenceEngine::StartCountdown(SequenceSteps& steps, std::int32_t delay,
                                    Clock::time_point now) {
    // Tick compares its clock against this instant, so the count shown follows the wall clock
    // rather than the number of ticks.
    mAlternateStart = now + std::chrono::seconds(delay);
    mCountdownRunning = true;
    steps.push_back(Do(Kind::StartCountdown));
}
