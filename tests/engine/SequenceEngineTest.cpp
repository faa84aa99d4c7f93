// The sequence rules without a window: tables of events, each answered with the steps the window
// carries out, written here as a journal of the log lines and the notable steps.
#include "engine/SequenceEngine.h"

#include <gtest/gtest.h>

namespace {

using Kind = SequenceStep::Kind;
using Clock = SequenceEngine::Clock;
using Journal = std::vector<std::string>;

// Countdown length in seconds, passed to every StartRun and ReplyArrived call; it is the 30 in the
// journal's "Alternate Sequence Start in 30 seconds".
constexpr std::int32_t kDelay = 30;
// A fixed moment 50 years past the clock's epoch. Every test's clock starts here, and only Wait or
// a direct change of now_ moves it, so the results never depend on the real time.
const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(24 * 365 * 50);

// The log lines and the steps that start or stop something, in order.
Journal JournalOf(const SequenceSteps& steps) {
    Journal journal;
    for (const SequenceStep& step : steps) {
        // Kinds without a case, such as ShowBanner or StopWatchingRunners, leave no journal entry;
        // tests that need them look at the steps themselves.
        switch (step.What) {
        case Kind::Log:
            journal.push_back(step.Text);
            break;
        case Kind::Status:
            journal.push_back("status: " + step.Text);
            break;
        case Kind::StartActions:
            journal.push_back(step.Primary ? "> primary actions" : "> alternate actions");
            break;
        case Kind::StartCountdown:
            journal.push_back("> countdown on");
            break;
        case Kind::StopCountdown:
            journal.push_back("> countdown off");
            break;
        case Kind::StartRunner:
            journal.push_back("> runner " + std::to_string(step.Index));
            break;
        case Kind::Launch:
            journal.push_back("> launch " + std::to_string(step.Index));
            break;
        case Kind::StartInitTool:
            // No space is added here because the step's text starts with one, giving "> init tool
            // /pw ...".
            journal.push_back("> init tool" + step.Text);
            break;
        case Kind::Minimise:
            journal.push_back("> minimise");
            break;
        case Kind::Refuse:
            journal.push_back("> refused: " + step.Text);
            break;
        case Kind::Warn:
            journal.push_back("> warn: " + step.Text);
            break;
        // Everything else is left out so that the tables below list only the steps a reader would
        // notice.
        default:
            break;
        }
    }
    return journal;
}

// Tables with the tests enabled (slot numbers) and one action per sequence.
SequenceTables TablesWith(const std::vector<int>& enabled) {
    SequenceTables tables;
    // Slots 0 to 6 are primary tests and the rest are alternate, with type equal to slot modulo 7.
    // So slot 3 is primary type 3 and slot 7 is alternate type 0. Replies name a type and a
    // sequence, never a slot.
    for (int slot = 0; slot < SequenceTables::kTestSlots; ++slot) {
        TestRecord& test = tables.Tests[slot];
        test.IsPrimary = slot < 7;
        test.TestType = slot % 7;
        // The failure log shows this name ("Test Failed: Primary Type 1"), while the success lines
        // show the engine's own wording for each type.
        test.Name = "Type " + std::to_string(slot % 7);
    }
    for (int slot : enabled)
        tables.Tests[slot].Enabled = true;
    // Action 0 is the primary "P" and action 1 is the alternate "A". Tests that need more actions
    // insert copies.
    for (bool primary : {true, false}) {
        ActionRecord action;
        action.Name = primary ? "P" : "A";
        action.Data = primary ? "/opt/Orvanta/p" : "/opt/a";
        action.IsPrimary = primary;
        tables.Actions.push_back(action);
    }
    return tables;
}

// A running engine whose runners all started, with the clock in the test's hands.
class Engine : public testing::Test {
protected:
    // Each call loads fresh tables, which ends any run in progress, so every Run call starts a new
    // run from the current now_.
    Journal Run(const std::vector<int>& enabled, bool useAlternate = true) {
        engine_.Load(TablesWith(enabled));
        SequenceSteps steps = engine_.StartRun(useAlternate, kDelay, now_);
        // Each runner is reported as started with pid 100 plus its slot, for example slot 1 as
        // 101. ARunnerGoneWithoutAReplyFailsItsTestOneCheckLater relies on this numbering. Only
        // StartRun's own steps go into the returned journal.
        for (const SequenceStep& step : steps)
            if (step.What == Kind::StartRunner)
                engine_.RunnerStarted(step.Index, 100 + step.Index);
        return JournalOf(steps);
    }
    Journal Reply(double type, bool primary) {
        return JournalOf(engine_.ReplyArrived({type, primary}, kDelay, now_));
    }
    Journal Tick() { return JournalOf(engine_.Tick(now_)); }
    // Moves only the test's clock. Nothing happens until the next Tick or reply looks at it.
    void Wait(int seconds) { now_ += std::chrono::seconds(seconds); }

    SequenceEngine engine_;
    Clock::time_point now_ = kStart;
};

// Slots 1 and 3 are primary types 1 and 3, and slot 7 is alternate type 0, so three runners start
// and the init tool gets one flag per enabled test.
TEST_F(Engine, AStartedRunWaitsForItsTestsOrActsAtOnce) {
    EXPECT_EQ(Run({1, 3, 7}),
              (Journal{"status: Checking Primary and Alternate tests",
                       "> init tool /pn /pw /ap /PAcTot=1 /PVtAcTot=1 /AAcTot=1", "Start Tests",
                       "Primary test: Network Location Available ", "> runner 1",
                       "Primary test: Wait for Time ", "> runner 3",
                       "Alternate test: Network Address Available ", "> runner 7", "\r\n"}));
    // With the alternate sequence off and no primary test, nothing is waited for: the primary
    // actions start during StartRun itself.
    EXPECT_EQ(Run({}, false), (Journal{"status: Checking Primary tests",
                                       "> init tool /PAcTot=1 /PVtAcTot=1 /AAcTot=1", "Start Tests",
                                       "\r\n", "No Primary Tests, so effectively all Complete",
                                       "> countdown off", "> primary actions"}));
    // An alternate sequence without a test is a time-out; without a primary test, nothing waits.
    Journal timeOut = Run({2});
    EXPECT_EQ(Journal(timeOut.end() - 2, timeOut.end()),
              (Journal{"> countdown on", "No Alternate Tests, so effectively all complete.  "
                                         "Alternate Sequence Start in 30 seconds"}));
    // Slot 9 is an alternate test only. With no primary test the primary actions win at once, and
    // no countdown is left running.
    EXPECT_EQ(Run({9}).back(), "> primary actions");
    EXPECT_FALSE(engine_.CountdownRunning());
}

TEST_F(Engine, ARunnerThatCouldNotStartIsLogged) {
    engine_.Load(TablesWith({1}));
    engine_.StartRun(false, kDelay, now_);
    // Pid 0 marks a runner that could not start. The test's ProcessId then stays 0, so no later
    // check can look for that runner.
    EXPECT_EQ(JournalOf(engine_.RunnerStarted(1, 0)), Journal{"ZelvaneTester failed to execute"});
    EXPECT_EQ(engine_.Tables().Tests[1].ProcessId, 0);
}

// Each row: the enabled slots, then events ("p3" a primary reply of type 3, "a0" an alternate
// one, "+N" N seconds pass, "tick" a countdown tick, "run" a new run) and the journal of the
// whole row.
struct Row {
    // Shown as the test name through PrintTo and the instantiation's name generator, so it must be
    // a valid gtest name.
    const char* name;
    std::vector<int> enabled;
    std::vector<std::string> events;
    Journal journal;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class Replies : public Engine, public testing::WithParamInterface<Row> {};

TEST_P(Replies, FollowTheRules) {
    const Row& row = GetParam();
    // The start's own journal is dropped; only the answers to the row's events are compared.
    Run(row.enabled);
    Journal journal;
    for (const std::string& event : row.events) {
        Journal answer;
        if (event == "tick")
            answer = Tick();
        else if (event == "run")
            answer = Run(row.enabled);
        else if (event.starts_with("+"))
            Wait(std::stoi(event.substr(1)));
        else
            answer = Reply(std::stod(event.substr(1)), event[0] == 'p');
        journal.insert(journal.end(), answer.begin(), answer.end());
    }
    EXPECT_EQ(journal, row.journal);
}

// What the first primary reply for slot 3 (type 3) produces when it is the last primary test
// outstanding.
const Journal kPrimaryDone = {"Test Success: Primary Wait for Time", "All Primary Tests Complete",
                              "> countdown off", "> primary actions"};
// What the reply for slot 7 (alternate type 0) produces when it completes the alternate tests: the
// countdown starts from kDelay.
const Journal kAlternateDone = {"Test Success: Alternate Network Address Available",
                                "> countdown on",
                                "All Alternate Tests Complete.  Alternate Sequence Start in 30 "
                                "seconds"};

Journal Join(std::initializer_list<Journal> parts) {
    Journal all;
    for (const Journal& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// In DuplicateAlternateRepliesDoNotPushTheCountdownBack, the three a0 replies come at 0, 3 and 6
// seconds, and the tick comes at 31. The countdown runs from the first reply, so 31 seconds past
// its start exceeds the 30 and the actions begin. Had each reply restarted it, only 25 seconds
// would have passed and the tick would show 5 seconds.
INSTANTIATE_TEST_SUITE_P(
    Rows, Replies,
    testing::Values(
        Row{"RepliesWithoutASlotChangeNothing", {3}, {"p99", "p7", "p1.5", "p-1"}, {}},
        Row{"ARepliedDisabledTestChangesNothing", {3}, {"p5", "a5"}, {}},
        Row{"ARepeatedPrimaryReplyStartsNothingAgain", {3}, {"p3", "p3", "p3"}, kPrimaryDone},
        Row{"AFinishingReplyOfManyOnlyChangesTheList",
            {1, 3},
            {"p1", "p1", "p3"},
            Join({{"Test Success: Primary Network Location Available"}, kPrimaryDone})},
        Row{"DuplicateAlternateRepliesDoNotPushTheCountdownBack",
            {3, 7},
            {"a0", "+3", "a0", "+3", "a0", "+25", "tick"},
            Join({kAlternateDone,
                  {"status: Alternate Sequence Start in 0 seconds", "> countdown off",
                   "> alternate actions"}})},
        Row{"AnAlternateReplyAfterTheAlternateActionsStartsNothing",
            {3, 7},
            {"a0", "+31", "tick", "a0", "tick"},
            Join({kAlternateDone,
                  {"status: Alternate Sequence Start in 0 seconds", "> countdown off",
                   "> alternate actions"}})},
        Row{"APrimaryCompletionDuringTheCountdownWinsOnce",
            {3, 7},
            {"a0", "+10", "tick", "p3", "p3", "tick"},
            Join({kAlternateDone,
                  {"status: Alternate Sequence Start in 20 seconds"},
                  kPrimaryDone})},
        Row{"APrimaryCompletionAfterTheAlternateActionsWinsOnce",
            {1, 3, 7},
            {"a0", "+31", "tick", "p1", "p3", "p3", "a0", "p1"},
            Join({kAlternateDone,
                  {"status: Alternate Sequence Start in 0 seconds", "> countdown off",
                   "> alternate actions", "Test Success: Primary Network Location Available"},
                  kPrimaryDone})},
        Row{"AnAlternateCompletionAfterThePrimaryOneStartsNoCountdown",
            {3, 7},
            {"p3", "a0", "+31", "tick"},
            Join({kPrimaryDone, {"Test Success: Alternate Network Address Available"}})},
        Row{"TheThirdOfThreeAlternateRepliesStartsTheCountdown",
            {3, 7, 8, 9},
            {"a0", "a1", "a2"},
            Join({{"Test Success: Alternate Network Address Available",
                   "Test Success: Alternate Network Location Available",
                   "Test Success: Alternate Drive Letter Ready"},
                  Journal(kAlternateDone.begin() + 1, kAlternateDone.end())})},
        Row{"TheCountdownNeverShowsANegativeNumber",
            {3},
            {"+31", "tick", "+40", "tick"},
            {"status: Alternate Sequence Start in 0 seconds", "> countdown off",
             "> alternate actions"}},
        Row{"ANewRunWaitsForEveryTestAgain",
            {3},
            {"p3", "run", "p3"},
            Join({kPrimaryDone,
                  {"status: Checking Primary and Alternate tests",
                   "> init tool /pw /PAcTot=1 /PVtAcTot=1 /AAcTot=1", "Start Tests",
                   "Primary test: Wait for Time ", "> runner 3", "\r\n", "> countdown on",
                   "No Alternate Tests, so effectively all complete.  Alternate "
                   "Sequence Start in 30 seconds"},
                  kPrimaryDone})}),
    [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

// A countdown started at the run: 12 seconds later it shows 30 - 12 = 18.
TEST_F(Engine, TheCountdownCountsDownToTheFirstTickAfterItsMoment) {
    Run({3}); // the alternate sequence has no test: the countdown starts with the run
    Wait(12);
    EXPECT_EQ(Tick(), Journal{"status: Alternate Sequence Start in 18 seconds"});
    Wait(18);
    EXPECT_EQ(Tick(), Journal{"status: Alternate Sequence Start in 0 seconds"});
    // At exactly 30 seconds the tick still shows 0 and starts nothing. The actions begin only at
    // the first tick after that moment, here 1 ms later.
    now_ += std::chrono::milliseconds(1);
    EXPECT_EQ(Tick(), (Journal{"status: Alternate Sequence Start in 0 seconds", "> countdown off",
                               "> alternate actions"}));
    EXPECT_EQ(Tick(), Journal{});
}

// Loading tables during a run drops it, so a reply that would have completed slot 3 yields
// nothing.
TEST_F(Engine, NewTablesEndTheRun) {
    Run({3});
    engine_.Load(TablesWith({3}));
    EXPECT_EQ(Reply(3, true), Journal{});
}

TEST_F(Engine, ARunnerGoneWithoutAReplyFailsItsTestOneCheckLater) {
    Run({1, 3});
    // Builds a runner check that treats every test as running except the one whose ProcessId is
    // gone. Since 101 is slot 1's pid, runningExcept(101) makes only that runner look ended.
    auto runningExcept = [](pid_t gone) {
        return [gone](const TestRecord& test) { return test.ProcessId != gone; };
    };
    // The first check that sees the runner gone reports nothing; only the second fails the test.
    EXPECT_EQ(JournalOf(engine_.CheckRunners(runningExcept(101))), Journal{});
    EXPECT_EQ(JournalOf(engine_.CheckRunners(runningExcept(101))),
              Journal{"Test Failed: Primary Type 1"});
    EXPECT_TRUE(engine_.Tables().Tests[1].Failed);
    // Its late reply finishes nothing, and the sequence cannot complete.
    EXPECT_EQ(Reply(1, true), Journal{});
    EXPECT_EQ(Reply(3, true), Journal{"Test Success: Primary Wait for Time"});
    // Here only tests with a pid of 0 look ended. The final step tells the window to stop watching
    // runners.
    SequenceSteps last = engine_.CheckRunners(runningExcept(0));
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().What, Kind::StopWatchingRunners);
}

TEST_F(Engine, TheActionsOfASequenceLaunchInOrderAndErrorsKeepTheWindow) {
    Run({3});
    SequenceTables tables = TablesWith({});
    // Makes the actions P, P, A, so the primary sequence launches indexes 0 and 1 and the
    // alternate one launches index 2.
    tables.Actions.insert(tables.Actions.begin() + 1, tables.Actions.front());
    engine_.Load(std::move(tables));
    EXPECT_EQ(JournalOf(engine_.ActionsStart(true)),
              (Journal{"Starting Primary action sequence", "status: Primary Sequence Started",
                       "> launch 0", "> launch 1"}));
    // An empty error text means the launch succeeded. With both launches clean, finishing the
    // sequence minimises the window.
    engine_.ActionLaunched(0, "");
    engine_.ActionLaunched(1, "");
    EXPECT_EQ(JournalOf(engine_.ActionsFinished(true)),
              (Journal{"> minimise", "Primary action sequence finished"}));
    // The banner step is not journaled, so it is looked for among the raw steps.
    SequenceSteps alternate = engine_.ActionsStart(false);
    EXPECT_NE(std::find_if(alternate.begin(), alternate.end(),
                           [](const SequenceStep& step) { return step.What == Kind::ShowBanner; }),
              alternate.end());
    // A non-empty error text fails action 2. The finish then reports errors and gives no minimise
    // step, so the window stays.
    engine_.ActionLaunched(2, "not found");
    EXPECT_EQ(JournalOf(engine_.ActionsFinished(false)),
              Journal{"Alternate action sequence finished WITH ERRORS"});
    EXPECT_TRUE(engine_.Tables().Actions[2].Failed && engine_.Tables().Actions[2].Launched);
}

// Programs that the configuration may not name: the tests run, but the initialisation tool and
// the actions of a sequence that has any do not start, each action failing, and the user is told.
TEST_F(Engine, ARefusedConfigurationRunsItsTestsButStartsNoProgram) {
    SequenceTables tables = TablesWith({3});
    tables.ProgramsRefused = "why";
    // Gives the actions P, A, P, so refusing the primary sequence touches indexes 0 and 2 but not
    // the alternate at 1.
    tables.Actions.push_back(tables.Actions.front()); // primary, alternate, primary
    engine_.Load(std::move(tables));
    // The refusal takes the init tool's place in the journal, while the runner for slot 3 still
    // starts.
    EXPECT_EQ(JournalOf(engine_.StartRun(false, kDelay, now_)),
              (Journal{"status: Checking Primary tests", "> refused: why", "Start Tests",
                       "Primary test: Wait for Time ", "> runner 3", "\r\n"}));
    EXPECT_EQ(JournalOf(engine_.ActionsStart(true)),
              (Journal{"Starting Primary action sequence", "status: Primary Sequence Started",
                       "> refused: why"}));
    EXPECT_EQ(JournalOf(engine_.ActionsFinished(true)),
              (Journal{"Primary action sequence finished WITH ERRORS", "> warn: why"}));
    // Each refused action counts as launched and failed, so the finish reports errors and warns
    // with the reason instead of minimising.
    for (size_t n : {0, 2})
        EXPECT_TRUE(engine_.Tables().Actions[n].Failed && engine_.Tables().Actions[n].Launched);
    EXPECT_FALSE(engine_.Tables().Actions[1].Launched);

    tables = TablesWith({3});
    tables.ProgramsRefused = "why";
    // With no action in the sequence there is nothing to refuse: no refusal or warning appears,
    // and the window minimises as normal.
    tables.Actions.clear(); // nothing to refuse
    engine_.Load(std::move(tables));
    EXPECT_EQ(JournalOf(engine_.ActionsStart(true)),
              (Journal{"Starting Primary action sequence", "status: Primary Sequence Started"}));
    EXPECT_EQ(JournalOf(engine_.ActionsFinished(true)),
              (Journal{"> minimise", "Primary action sequence finished"}));
}

} // namespace
