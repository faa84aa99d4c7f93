// The whole start-up path: Zelvane with real runners, offscreen, on a fresh root.
#include "ClosedConnections.h"
#include "ProgramFixture.h"
#include "platform/FileStatus.h"
#include "shared/ReplyMessage.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "tests/support/OwnNetwork.h"

#include <regex>
#include <sys/resource.h>

namespace {

using Zelvane = ProgramFixture;

const std::string kAsterisks(25, '*');

TEST_F(Zelvane, APrimarySequenceStartsItsActionsInOrderOnceItsTestsPass) {
    std::string folder = At("share folder"); // blanks reach the runner whole
    std::filesystem::create_directories(folder);
    EnableTest(true, 1, folder);
    EnableTest(true, 3, "1");
    std::string first =
        Script("first", "sleep 1; echo 'end first' >> '" + At("record.txt") + "'\n");
    AddAction(true, "First", first, "one \"two words\"", true);
    std::string second = Script("Orvanta/second");
    AddAction(true, "Second", second);
    Script("../prog/InitTool/ZelvaneInit");

    pid_t pid = Start();
    ASSERT_TRUE(WaitForLine("Primary action sequence finished"));
    ASSERT_TRUE(Stop(pid));

    EXPECT_EQ(RecordOf(10),
              (std::vector<std::string>{"start ZelvaneInit", "arg /pn", "arg /pw", "arg /PAcTot=2",
                                        "arg /PVtAcTot=1", "start first", "arg one",
                                        "arg two words", "end first", "start second"}));
    std::vector<std::string> expected = {
        kAsterisks,
        "Zelvane is starting up",
        "Load Test/Action Configuration",
        "Primary Test: Network Location Available (" + folder + ")",
        "Primary Test: Wait for Time (1)",
        "Primary Action: First (" + first +
            " one \"two words\"), Wait for action to complete is ON",
        "Primary Action: Second (" + second + " ), Wait for action to complete is OFF",
        "Configuration Loaded",
        "",
        "Start Tests",
        "Primary test: Network Location Available " + folder,
        "Primary test: Wait for Time 1",
        "",
        "Test Success: Primary Network Location Available",
        "Test Success: Primary Wait for Time",
        "All Primary Tests Complete",
        "Starting Primary action sequence",
        "Primary action sequence finished",
        "Zelvane is shutting down",
        kAsterisks,
        ""};
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(Zelvane, AnAlternateSequenceThatCompletesFirstStartsAfterTheCountdown) {
    settings_->UseAlternateSequence(true);
    settings_->AlternateSequenceDelay(1);
    EnableTest(true, 1, At("missing"));
    EnableTest(false, 3, "0");
    AddAction(true, "Primary", Script("primary"));
    AddAction(false, "Alternate", Script("alternate"));

    pid_t pid = Start();
    ASSERT_TRUE(WaitForLine("Alternate action sequence finished"));
    auto lines = LogLines();
    auto complete =
        std::find(lines.begin(), lines.end(),
                  "All Alternate Tests Complete.  Alternate Sequence Start in 1 seconds");
    ASSERT_NE(complete, lines.end());
    EXPECT_EQ(std::vector<std::string>(complete + 1, lines.end()),
              (std::vector<std::string>{"Starting Alternate action sequence",
                                        "Alternate action sequence finished"}));
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start alternate"});
    EXPECT_TRUE(Runners().empty()); // the primary runner was ended
    EXPECT_TRUE(Stop(pid));
}

TEST_F(Zelvane, APrimaryCompletionDuringTheCountdownWins) {
    settings_->UseAlternateSequence(true);
    settings_->AlternateSequenceDelay(3);
    EnableTest(true, 1, At("later"));
    EnableTest(false, 3, "0");
    AddAction(true, "Primary", Script("primary"));
    AddAction(false, "Alternate", Script("alternate"));

    pid_t pid = Start();
    ASSERT_TRUE(
        WaitForLine("All Alternate Tests Complete.  Alternate Sequence Start in 3 seconds"));
    std::filesystem::create_directories(At("later"));
    ASSERT_TRUE(WaitForLine("Primary action sequence finished"));
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(CountLogLines("Starting Alternate action sequence"), 0);
    EXPECT_EQ(Record(), std::vector<std::string>{"start primary"});
    EXPECT_TRUE(Stop(pid));
}

// Root starts nothing that other users could have chosen: with the settings folder writable by
// its group, the tests still run, but neither the initialisation tool nor an action starts, and
// the event log, the trace and a message box say why.
TEST_F(Zelvane, AsRootAConfigurationThatOthersCanChangeStartsNoProgram) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    EnableTest(true, 3, "0");
    std::string action = Script("action");
    AddAction(true, "Action", action);
    Script("../prog/InitTool/ZelvaneInit");
    std::string folder = At("var/lib/Orvanta/Zelvane v1");
    ASSERT_EQ(chmod(folder.c_str(), 02775), 0);

    pid_t pid = Start();
    ASSERT_TRUE(WaitForLine("Primary action sequence finished WITH ERRORS"));
    ASSERT_TRUE(Stop(pid)); // the message box is still open
    const std::string refusal = "The programs that \"" + SettingsFile() +
                                "\" names are not started: Zelvane runs as root, and other users "
                                "can change that file (the folder \"" +
                                folder +
                                "\" is writable by the group root); an administrator locks the "
                                "configuration with \"sudo zelvane-access lock\"";
    EXPECT_EQ(CountLogLines(refusal), 2); // for the initialisation tool, and for the actions
    EXPECT_EQ(CountLogLines("Test Success: Primary Wait for Time"), 1);
    std::string trace =
        ReadFile(At("var/log/DebugFiles/Zelvane." + DateTools::TodayText() + ".log"));
    EXPECT_EQ(Occurrences(trace, "Not launched: " + action), 1u);
    EXPECT_EQ(Occurrences(trace, "Launching"), 0u);
    EXPECT_TRUE(Record().empty());
}

// Root's Zelvane takes nothing that decides a path from a configuration that others can change:
// the event log and the trace go to their default folders, no folder is made where the settings
// say, nothing starts, and the event log says why once, though the runners write to it too.
TEST_F(Zelvane, AsRootASharedConfigurationMakesNoFolderItNamesAndSaysWhyOnce) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    EnableTest(true, 3, "0");
    AddAction(true, "x;id>" + At("p") + ";#", Script("action"));
    const std::string logFolder = At("etc/bash_completion.d");
    settings_->LogLocation(logFolder);
    const std::string traceSettings = At("var/lib/Orvanta/Settings.ini");
    WriteFile(traceSettings, "[General]\nDebugPath=" + At("trace") + "\n");
    ASSERT_EQ(chown(traceSettings.c_str(), kOtherMember, kOtherMember), 0); // the member's
    std::string configuration = At("var/lib/Orvanta/Zelvane v1");
    ASSERT_EQ(chmod(configuration.c_str(), 02775), 0); // shared

    pid_t pid = Start();
    ASSERT_TRUE(WaitForLine("Primary action sequence finished WITH ERRORS"));
    ASSERT_TRUE(Stop(pid)); // the message box is still open
    for (const char* made : {"etc", "trace", "p"})
        EXPECT_FALSE(std::filesystem::exists(At(made))) << made;
    EXPECT_EQ(CountLogLines("The log folder \"" + logFolder + "\" that \"" + SettingsFile() +
                            "\" names is not used: Zelvane runs as root, and other users can "
                            "change that file (the folder \"" +
                            configuration +
                            "\" is writable by the group root); an administrator locks the "
                            "configuration with \"sudo zelvane-access lock\""),
              1);
    EXPECT_EQ(CountLogLines("The trace folder \"" + At("trace") + "\" that \"" + traceSettings +
                            "\" names is not used: Zelvane runs as root, and other users can "
                            "change that file (the file \"" +
                            traceSettings + "\" belongs to the user " +
                            platform::UserName(kOtherMember) + ")"),
              1);
    EXPECT_EQ(CountLogLines("Test Success: Primary Wait for Time"), 1);
    EXPECT_NE(ReadFile(At("var/log/DebugFiles/Zelvane." + DateTools::TodayText() + ".log")), "");
    EXPECT_TRUE(Record().empty());
}

TEST_F(Zelvane, ASecondInstanceEndsAndLeavesTheRunnersAlone) {
    EnableTest(true, 3, "1000"); // a runner that writes nothing while it waits
    pid_t first = Start();
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 1; }));
    pid_t runner = Runners().front();

    pid_t second = Start();
    EXPECT_TRUE(WaitForExit(second));
    EXPECT_EQ(Runners(), std::vector<pid_t>{runner});
    EXPECT_EQ(CountLogLines("Zelvane is starting up"), 1);
    auto lines = LogLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"Zelvane is shutting down", kAsterisks, ""}));
    EXPECT_TRUE(Stop(first));
}

// A folder below a file cannot be written, not even by root.
TEST_F(Zelvane, ALogFolderThatCannotBeWrittenIsSaidOnceAndTheProgramGoesOn) {
    WriteFile(At("a file"), "");
    std::string folder = At("a file/Logs");
    settings_->LogLocation(folder);
    std::string errors = At("errors.txt");
    pid_t pid = StartWithErrorsTo(errors);
    EXPECT_NE(WaitForPort(pid), 0);
    const std::string said =
        "The event log cannot be written in the folder \"" + folder + "\": Not a directory";
    EXPECT_TRUE(WaitUntil([&] { return Occurrences(ReadFile(errors), said) > 0; }));
    ASSERT_TRUE(Stop(pid));
    EXPECT_EQ(Occurrences(ReadFile(errors), said), 1u);
    std::string trace =
        ReadFile(At("var/log/DebugFiles/Zelvane." + DateTools::TodayText() + ".log"));
    EXPECT_EQ(Occurrences(trace, said), 1u);
}

// Links that a member planted in the log folders (the day's event log and trace) lead no line of
// Zelvane's or its runners' into another user's file, whoever runs Zelvane and whether the link
// points at a file of theirs or at a missing one: each is moved aside, the log and the trace go
// on, and the sequences still run.
TEST_F(Zelvane, NoLineGoesThroughALinkThatAMemberPlantedInTheLogFolders) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as members";
    struct Case {
        const char* name;
        bool asMember;      // else as root
        bool logToExisting; // the trace's link then points at a missing file, and the reverse
    };
    const std::string traceFolder = At("var/log/DebugFiles/");
    const std::string traceFile = traceFolder + "Zelvane." + DateTools::TodayText() + ".log";
    for (const Case& c :
         {Case{"root's Zelvane", false, true}, Case{"a member's Zelvane", true, false}}) {
        std::filesystem::remove_all(At("var/log"));
        std::filesystem::remove_all(At("victim"));
        std::filesystem::remove(LogFile());
        std::filesystem::remove(SettingsFile());
        MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"), 02755); // locked
        MachineWideFolder(LogFolder());
        MachineWideFolder(traceFolder);
        const uid_t victim = c.asMember ? kMember : 0;
        const std::string existing = At("victim/own file");
        const std::string missing = At("victim/missing");
        WriteFile(existing, "the victim's own\n");
        for (const std::string& path : {At("victim"), existing})
            ASSERT_EQ(chown(path.c_str(), victim, victim), 0);
        ASSERT_EQ(chmod(existing.c_str(), 0600), 0);
        const std::string logTarget = c.logToExisting ? existing : missing;
        ASSERT_TRUE(PlantLink(logTarget, LogFile(), kOtherMember));
        ASSERT_TRUE(PlantLink(c.logToExisting ? missing : existing, traceFile, kOtherMember));
        // The primary sequence's runner logs its failures; the alternate sequence runs.
        settings_->UseAlternateSequence(true);
        settings_->AlternateSequenceDelay(1);
        EnableTest(true, 1, At("missing"));
        EnableTest(false, 3, "0");
        AddAction(false, "Alternate", Script("alternate"));
        WriteFile(At("record.txt"), "");
        ASSERT_EQ(chmod(At("record.txt").c_str(), 0666), 0);
        std::filesystem::create_directories(At("run/user/" + std::to_string(kMember)));
        ASSERT_EQ(chown(At("run/user/" + std::to_string(kMember)).c_str(), kMember, kMember), 0);

        std::string errors = At("errors.txt");
        pid_t pid =
            StartWithErrorsTo(errors, c.asMember ? AsMember(kMember) : std::vector<std::string>{});
        EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start alternate"}) << c.name;
        ASSERT_TRUE(Stop(pid)) << c.name;

        struct stat info {};
        ASSERT_EQ(stat(existing.c_str(), &info), 0);
        EXPECT_EQ(ReadFile(existing), "the victim's own\n") << c.name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
        EXPECT_EQ(info.st_uid, victim) << c.name;
        EXPECT_FALSE(std::filesystem::exists(missing)) << c.name;
        for (const std::string& file : {LogFile(), traceFile}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)))
                << c.name << ": " << file;
            EXPECT_FALSE(ReadFile(file).empty()) << c.name << ": " << file;
        }
        EXPECT_EQ(Occurrences(ReadFile(errors), "cannot be written"), 0u) << c.name;
        std::filesystem::remove(At("record.txt"));
    }
}

// The day's event log and trace that a run of root's left before the package (root's own, 0644)
// cannot be written by a member, nor moved aside in a sticky log folder: what the member's
// Zelvane says names each file, not its folder, which the member may write.
TEST_F(Zelvane, ALogThatAMemberCannotWriteIsNamedByItsFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    const std::string traceFile =
        At("var/log/DebugFiles/Zelvane." + DateTools::TodayText() + ".log");
    MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"), 02755); // locked
    MachineWideFolder(LogFolder(), 03775);
    MachineWideFolder(At("var/log/DebugFiles"), 03775);
    for (const std::string& file : {LogFile(), traceFile}) {
        WriteFile(file, "root's\r\n");
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    }
    std::filesystem::create_directories(At("run/user/" + std::to_string(kMember)));
    ASSERT_EQ(chown(At("run/user/" + std::to_string(kMember)).c_str(), kMember, kMember), 0);

    std::string errors = At("errors.txt");
    pid_t pid = StartWithErrorsTo(errors, AsMember(kMember));
    const std::string log =
        "The event log cannot be written to the file \"" + LogFile() + "\": Permission denied";
    const std::string trace =
        "The debug trace cannot be written to the file \"" + traceFile + "\": Permission denied";
    EXPECT_TRUE(WaitUntil([&] {
        std::string said = ReadFile(errors);
        return Occurrences(said, log) > 0 && Occurrences(said, trace) > 0;
    })) << ReadFile(errors);
    ASSERT_TRUE(Stop(pid));
    EXPECT_EQ(ReadFile(LogFile()), "root's\r\n");
}

TEST_F(Zelvane, ExitWhileTestsRunLeavesNoRunner) {
    settings_->UseAlternateSequence(true);
    EnableTest(true, 1, At("missing"));
    EnableTest(true, 3, "1000");
    EnableTest(false, 2, At("missing drive"));
    pid_t pid = Start();
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 3; }));

    ASSERT_TRUE(Stop(pid));
    EXPECT_TRUE(Runners().empty());
    EXPECT_EQ(LogLines().back(), "");
    EXPECT_EQ(CountLogLines("Zelvane is shutting down"), 1);
}

// A killed Zelvane runs no shutdown: its runners must end on their own, or they would keep
// testing and could send a stale success to the next Zelvane on the same port.
TEST_F(Zelvane, RunnersEndWithAZelvaneThatIsKilled) {
    EnableTest(true, 1, At("missing"));
    EnableTest(true, 3, "1000");
    pid_t pid = Start();
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 2; }));
    // Both runners are past their set-up once the first has tested (each waits a second first).
    ASSERT_TRUE(
        WaitForLine("Test Failure (Primary Folder Check: " + At("missing") + " is not available"));
    kill(pid, SIGKILL);
    EXPECT_FALSE(WaitForExit(pid));
    EXPECT_TRUE(WaitUntil([this] { return Runners().empty(); }));
}

// Runners whose program file was moved away while they ran are still ended by their ids when
// the actions start.
TEST_F(Zelvane, TheActionsEndTheRunnersOfTheRunWhoseProgramFileMoved) {
    settings_->UseAlternateSequence(true);
    EnableTest(true, 1, At("later"));
    EnableTest(false, 3, "1000");
    pid_t pid = Start();
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 2; }));
    std::vector<pid_t> runners = Runners();
    std::filesystem::rename(At("prog/ovZelvaneTester"), At("prog/ovZelvaneTester.old"));
    std::filesystem::create_directories(At("later"));

    ASSERT_TRUE(WaitForLine("Primary action sequence finished"));
    for (pid_t runner : runners)
        EXPECT_TRUE(WaitUntil([runner] { return !platform::ProcessExists(runner); })) << runner;
    EXPECT_TRUE(Stop(pid));
}

// Starting the actions ends the runners that this Zelvane started and the user's runners of
// the program folder whose Zelvane has gone; never another user's runner, nor those of another
// Zelvane of the same program folder that still runs (a second root, as a second user has).
TEST_F(Zelvane, EndsItsOwnRunnersAndTheUsersLeftoversOnly) {
    std::string runner = At("prog/ovZelvaneTester");
    std::string line = TesterCommandLine(1, TestFolder, true, At("never"));
    pid_t leftover = platform::StartProcess(runner, {line});
    started_.insert(leftover);
    pid_t othersRunner = 0;
    if (geteuid() == 0) {
        chmod(At("").c_str(), 0755);
        othersRunner = platform::StartProcess(
            "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", runner, line});
        started_.insert(othersRunner);
    }
    TempFolder secondRoot("zelvane-second");
    pid_t second = 0;
    {
        ScopedEnvironment root("ZELVANE_ROOT", secondRoot.Path());
        CSettings settings;
        settings.TestEnabled(true, TestFolder, true);
        settings.TestData(true, TestFolder, At("never"));
        second = Start();
    }
    auto runnersOf = [this](pid_t parent) {
        std::vector<pid_t> found;
        for (pid_t pid : Runners()) {
            std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
            int parentOfRunner = 0;
            std::sscanf(stat.c_str() + stat.rfind(')') + 1, " %*c %d", &parentOfRunner);
            if (parentOfRunner == parent)
                found.push_back(pid);
        }
        return found;
    };
    ASSERT_TRUE(WaitUntil([&] { return runnersOf(second).size() == 1; }));

    EnableTest(true, TestFolder, At("never"));
    settings_->UseAlternateSequence(true);
    settings_->AlternateSequenceDelay(0);
    pid_t pid = Start();
    ASSERT_TRUE(WaitForLine("Alternate action sequence finished"));
    EXPECT_TRUE(runnersOf(pid).empty());
    EXPECT_TRUE(WaitUntil([&] { return !platform::ProcessExists(leftover); }));
    EXPECT_EQ(runnersOf(second).size(), 1u);
    EXPECT_TRUE(othersRunner == 0 || platform::ProcessExists(othersRunner));
    EXPECT_TRUE(Stop(pid));
    EXPECT_TRUE(Stop(second));
}

// Installed, the runner has the capability to ping, which closes its descriptors to the user's
// other processes: it gives it up before replying, so that an ordinary user's Zelvane can see
// that the runner sent the reply.
TEST_F(Zelvane, ARunnerWithACapabilityOfItsOwnStillProvesItsReply) {
    std::string setcap = platform::FindProgram("setcap");
    if (geteuid() != 0 || setcap.empty())
        GTEST_SKIP() << "needs root and setcap";
    std::filesystem::create_directories(At("share"));
    EnableTest(true, TestFolder, At("share"));
    AddAction(true, "Primary", Script("primary"));
    // Owners first: a change of owner takes a file's capabilities away.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(At("")))
        lchown(entry.path().c_str(), 65534, 65534);
    chown(At("").c_str(), 65534, 65534);
    pid_t capability =
        platform::StartProcess(setcap, {"cap_net_raw+ep", At("prog/ovZelvaneTester")});
    ASSERT_EQ(waitpid(capability, nullptr, 0), capability);

    pid_t pid = platform::StartProcess(
        "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", At("prog/Zelvane")});
    started_.insert(pid);
    EXPECT_TRUE(WaitForLine("Primary action sequence finished"));
    EXPECT_EQ(CountLogLines("Test Success: Primary Network Location Available"), 1);
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start primary"});
    EXPECT_TRUE(Stop(pid));
}

// Another user's connections to the reply port, held open, take every local port towards it:
// the runner's reply still gets through, from a loopback address of the runner's own, and
// counts. In a network of the test's own, with a small port range.
TEST_F(Zelvane, ARunnersReplyCountsWhenAnotherUserHoldsEveryPortTowardsIt) {
    OwnNetwork network;
    network.Set("ip_local_port_range", "40000 40100");
    if (geteuid() != 0 || !network.Made())
        GTEST_SKIP() << "needs root and a network namespace of its own";
    EnableTest(true, TestFolder, At("later"));
    AddAction(true, "Primary", Script("primary"));
    pid_t pid = Start();
    int port = WaitForPort(pid);
    pid_t holder = HoldEveryPortTowards(port, kOtherMember);
    ASSERT_NE(holder, 0);
    started_.insert(holder);
    EXPECT_EQ(ConnectOnLoopback(port), -1); // no port left for anyone

    std::filesystem::create_directories(At("later"));
    EXPECT_TRUE(WaitForLine("Primary action sequence finished"));
    EXPECT_EQ(CountLogLines("Test Success: Primary Network Location Available"), 1);
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start primary"});
    EXPECT_TRUE(Stop(pid));
}

TEST_F(Zelvane, ARunnerThatDiesShowsItsTestFailed) {
    EnableTest(true, 1, At("missing"));
    pid_t pid = Start();
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 1; }));
    kill(Runners().front(), SIGKILL);
    EXPECT_TRUE(WaitForLine("Test Failed: Primary Network Location Available"));
    EXPECT_EQ(CountLogLines("All Primary Tests Complete"), 0);
    EXPECT_TRUE(Stop(pid));
}

TEST_F(Zelvane, TheRunnersAreGivenThePortTheListenerTook) {
    EnableTest(true, 1, At("missing"));
    EnableTest(true, 4, "no such device");
    pid_t pid = Start();
    int port = WaitForPort(pid);
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 2; }));
    for (const auto& [runner, arguments] : RunnerCommandLines())
        EXPECT_EQ(arguments.substr(arguments.find('\n') + 1),
                  (arguments.find("TestType=1") != std::string::npos
                       ? TesterCommandLine(port, 1, true, At("missing"))
                       : TesterCommandLine(port, 4, true, "no such device")) +
                      "\n");

    // Random data never crashes the listener; the runner's own reply still completes its test.
    for (int i = 0; i < 20; ++i)
        Send(port, std::string(static_cast<size_t>(1 + i * 37), static_cast<char>(i * 13)));
    std::filesystem::create_directories(At("missing"));
    EXPECT_TRUE(WaitForLine("Test Success: Primary Network Location Available"));
    EXPECT_EQ(CountLogLines("All Primary Tests Complete"), 0);
    EXPECT_TRUE(Stop(pid));
}

// When the process has no descriptor left, accepting fails: the listener tries again after a
// pause, so connections that came while the descriptors were used up delay a reply but lose none.
TEST_F(Zelvane, ARepliesGetsThroughAfterAFloodUsedUpTheDescriptors) {
    EnableTest(true, 1, At("later"));
    AddAction(true, "Primary", Script("primary"));
    // In the checking build, UndefinedBehaviorSanitizer checks the object of a member call through
    // a pipe, which it cannot open while every descriptor is in use: its vptr check would report
    // each such call then. That one check is off for this Zelvane.
    WriteFile(At("ubsan.supp"), "vptr:*\n");
    pid_t pid = 0;
    {
        ScopedEnvironment checks("UBSAN_OPTIONS", ScopedEnvironment::Value("UBSAN_OPTIONS") +
                                                      ":suppressions=" + At("ubsan.supp"));
        pid = Start();
    }
    int port = WaitForPort(pid);
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 1; }));
    // The runner tests (and Zelvane has long finished starting: the threads that it starts for
    // its first pictures need descriptors too).
    ASSERT_TRUE(
        WaitForLine("Test Failure (Primary Folder Check: " + At("later") + " is not available"));
    auto descriptors = [pid] {
        auto entries = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd");
        return static_cast<rlim_t>(std::distance(begin(entries), end(entries)));
    };
    rlimit old{};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &old), 0);
    rlimit full{descriptors(), old.rlim_max};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &full, nullptr), 0);

    // Connections (fewer than the listener's queue holds, so that connecting never blocks) that
    // cannot be accepted while every descriptor is in use. They stay a while, so that the
    // listener meets the accept error before the descriptors come back.
    std::vector<int> flood;
    for (int i = 0; i < 40; ++i)
        flood.push_back(ConnectOnLoopback(port));
    ASSERT_TRUE(WaitUntil([&] { return Listening(pid).waiting > 0; }));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
    for (int fd : flood)
        close(fd);
    // The listener takes up its queue again, and the reply that follows gets through.
    ASSERT_TRUE(WaitUntil([&] { return Listening(pid).waiting == 0; }));
    std::filesystem::create_directories(At("later"));
    EXPECT_TRUE(WaitForLine("Primary action sequence finished"));
    EXPECT_EQ(CountLogLines("All Primary Tests Complete"), 1);
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start primary"});
    EXPECT_TRUE(Stop(pid));
}

// Replies that come from anyone but the runner of their test start nothing: neither once the
// alternate start has ended the primary runners, nor when the runner is killed right after.
class ForgedReplies : public ProgramFixture {
protected:
    // Sends the primary folder test's reply from each kind of sender, and waits until Zelvane
    // has said in its trace why it counted none of them.
    void SendFromEveryKindOfSender(int port) {
        size_t before = Closed();
        size_t sent = 0;
        for (const ForeignSender& sender : kSenders) {
            if (sender.uid != 0 && geteuid() != 0)
                continue;
            pid_t child = SendFromChild(sender, port, ReplyMessage(TestFolder, true));
            int status = -1;
            EXPECT_TRUE(WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sender.name;
            ++sent;
        }
        EXPECT_TRUE(WaitUntil([&] { return Closed() == before + sent; }));
    }
    size_t Closed() const {
        return ClosedConnections(
            ReadFile(At("var/log/DebugFiles/Zelvane.") + DateTools::TodayText() + ".log"));
    }

    static constexpr ForeignSender kSenders[] = {
        {"this user", 0, "127.0.0.1"},
        {"this user from 127.0.0.2", 0, "127.0.0.2"},
        {"this user over IPv6", 0, nullptr},
        {"another user from 127.0.0.2", 65534, "127.0.0.2"},
        {"another user over IPv6", 65534, nullptr},
    };
};

TEST_F(ForgedReplies, StartNothingOnceTheAlternateStartEndedTheRunners) {
    EnableTest(true, TestFolder, At("never"));
    AddAction(true, "Primary", Script("primary"));
    settings_->UseAlternateSequence(true);
    settings_->AlternateSequenceDelay(0);
    AddAction(false, "Alternate", Script("alternate"));
    pid_t pid = Start();
    int port = WaitForPort(pid);
    ASSERT_TRUE(WaitForLine("Alternate action sequence finished"));
    ASSERT_TRUE(WaitUntil([this] { return Runners().empty(); }));

    SendFromEveryKindOfSender(port);
    // A send-and-close as well, as many times as a forger likes.
    for (int i = 0; i < 20; ++i)
        Send(port, ReplyMessage(TestFolder, true));
    EXPECT_TRUE(WaitUntil([&] { return Closed() >= 20; }));
    EXPECT_EQ(CountLogLines("Test Success: Primary Network Location Available"), 0);
    EXPECT_EQ(CountLogLines("Starting Primary action sequence"), 0);
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start alternate"});
    EXPECT_TRUE(Stop(pid));
}

TEST_F(ForgedReplies, StartNothingWhenTheRunnerIsKilledRightAfter) {
    EnableTest(true, TestFolder, At("never"));
    AddAction(true, "Primary", Script("primary"));
    pid_t pid = Start();
    int port = WaitForPort(pid);
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 1; }));
    pid_t runner = Runners().front();

    SendFromEveryKindOfSender(port);
    kill(runner, SIGKILL);
    EXPECT_TRUE(WaitForLine("Test Failed: Primary Network Location Available"));
    EXPECT_EQ(CountLogLines("Test Success: Primary Network Location Available"), 0);
    EXPECT_EQ(CountLogLines("Starting Primary action sequence"), 0);
    EXPECT_TRUE(Stop(pid));
    EXPECT_TRUE(Record().empty());
}

TEST_F(Zelvane, NewUpdateInformationOpensOnceAndItsDateIsRecorded) {
    std::string notes = At("prog/UPDATES.RTF");
    WriteFile(notes, "{\\rtf1 news}");
    const std::vector<std::string> opened{"start xdg-open", "arg " + notes};
    pid_t pid = Start();
    ASSERT_TRUE(WaitForLine("Start Tests"));
    EXPECT_EQ(RecordOf(opened.size()), opened);
    EXPECT_TRUE(Stop(pid));
    std::string hive = ReadFile(At("home/.config/zelvane/HKEY_CURRENT_USER.reg"));
    EXPECT_NE(hive.find("\"UpdateInformationFileDateUTC\"=\""), std::string::npos) << hive;

    // The next start finds the date recorded and opens nothing.
    pid = Start();
    ASSERT_TRUE(WaitForLine("Start Tests", 2));
    EXPECT_TRUE(Stop(pid));
    EXPECT_EQ(Record(), opened);
}

// The help set lies next to the program: every page that the contents link to, and the search
// page's index of every topic with its title and its words.
TEST(ZelvaneHelp, TheHelpSetSitsInTheProgramFolder) {
    std::filesystem::path help = std::filesystem::path(ZELVANE_PROGRAM).parent_path() / "help";
    std::string contents = ReadFile(help / "index.html");
    std::string index = ReadFile(help / "search-index.js");
    std::regex link("href=\"([a-z]+)\\.html\"");
    int topics = 0;
    for (std::sregex_iterator it(contents.begin(), contents.end(), link), end; it != end; ++it) {
        std::string page = (*it)[1].str() + ".html";
        std::smatch title;
        std::string text = ReadFile(help / page);
        ASSERT_TRUE(std::regex_search(text, title, std::regex("<title>([^<]*)</title>"))) << page;
        if (page != "search.html" && page != "index.html") {
            ++topics;
            EXPECT_NE(index.find("file: \"" + page + "\", title: \"" + title[1].str() + "\""),
                      std::string::npos)
                << page;
        }
    }
    EXPECT_EQ(topics, 9);
    for (const char* words : {"net.ipv4.ping_group_range", "cap_net_raw", "libsybdb5", "/DEBUG",
                              "autostart", "Hidden=true"})
        EXPECT_NE(index.find(words), std::string::npos) << words;
    EXPECT_TRUE(std::filesystem::exists(help / "search.js"));
}

// The first free port from 8925 up, held by the test: Zelvane takes another one, and gives it to
// its runners. Whatever other programs hold on the machine, the test holds its own port.
TEST_F(Zelvane, APortInUseMovesTheListenerUp) {
    int holder = -1;
    int held = 8925;
    for (; holder < 0 && held <= 65535; ++held) {
        holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(held));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(holder, 1) != 0) {
            close(holder);
            holder = -1;
        }
    }
    --held;
    ASSERT_GE(holder, 0);
    EnableTest(true, 1, At("missing"));
    pid_t pid = Start();
    int port = WaitForPort(pid);
    EXPECT_GE(port, 8925);
    EXPECT_NE(port, held);
    ASSERT_TRUE(WaitUntil([this] { return Runners().size() == 1; }));
    EXPECT_NE(RunnerCommandLines().front().second.find("ReplyPort=" + std::to_string(port) + " "),
              std::string::npos);
    EXPECT_TRUE(Stop(pid));
    close(holder);
}

} // namespace
