// Starting an action's program minimised: under an X server of the test's own with a window
// manager, the program's first windows, and those of the processes it starts, are iconified
// while an action started normally is not; where minimising is not available the trace says so
// once.
#include "ProgramFixture.h"
#include "tests/support/VirtualDisplay.h"

#include <optional>

namespace {

class MinimisedStart : public ProgramFixture {
protected:
    void AddAction(const std::string& program, const std::string& commandLine, bool minimised) {
        ProgramFixture::AddAction(true, program, program, commandLine);
        settings_->ActionStartMinimized(true, settings_->ActionCount(true), minimised);
    }
    // An X server of the test's own, with a window manager or without; false when it cannot
    // be had. It ends after the programs on it.
    bool StartDisplay(bool windowManager) {
        display_.emplace(windowManager, At("wm"));
        return display_->Started();
    }
    // Zelvane on the display (none started: offscreen) until its actions have started.
    void Run() {
        std::optional<ScopedEnvironment> name, platform;
        if (display_) {
            name.emplace("DISPLAY", display_->Name());
            platform.emplace("QT_QPA_PLATFORM", "xcb");
        }
        Start();
        ASSERT_TRUE(WaitForLine("Primary action sequence finished"));
    }
    std::string Trace() const {
        return ReadFile(At("var/log/DebugFiles/Zelvane.") + DateTools::TodayText() + ".log");
    }

    std::optional<VirtualDisplay> display_;
};

struct WindowCase {
    std::string name;
    std::string instance; // the window's WM_CLASS instance name
    bool child;           // the window is made by a process that the program starts
    bool minimised;
};

TEST_F(MinimisedStart, TheProgramsFirstWindowsAreIconifiedByTheWindowManager) {
    if (!StartDisplay(true) || platform::FindProgram("xmessage").empty())
        GTEST_SKIP() << "needs Xvfb, openbox and xmessage";
    const WindowCase cases[] = {
        {"started normally", "normal", false, false},
        {"started minimised", "minimised", false, true},
        {"made by a child process", "child", true, true},
    };
    // Each message is a file name below the root, so that the program ends with the test.
    for (const WindowCase& c : cases) {
        std::string xmessage = "-name " + c.instance + " " + At(c.instance);
        if (c.child)
            AddAction("/bin/sh", "-c 'xmessage " + xmessage + "; true'", c.minimised);
        else
            AddAction("xmessage", xmessage, c.minimised);
    }
    Run();

    auto expected = [](const WindowCase& c) { return c.minimised ? IconicState : NormalState; };
    WaitUntil([&] {
        for (const WindowCase& c : cases)
            if (display_->StateOf(c.instance) != expected(c))
                return false;
        return true;
    });
    for (const WindowCase& c : cases)
        EXPECT_EQ(display_->StateOf(c.instance), expected(c)) << c.name;
}

// Any X client may write any process into its windows' _NET_WM_PID. A window of another client
// that names the program's process is not the program's: the X server says which process made
// it.
TEST_F(MinimisedStart, AnotherClientsWindowThatNamesTheProgramIsLeftAlone) {
    if (!StartDisplay(true) || platform::FindProgram("xmessage").empty())
        GTEST_SKIP() << "needs Xvfb, openbox and xmessage";
    // The program tells its process id, and opens its own window once the other one is there.
    WriteFile(At("program.sh"), "echo $$ > " + At("pid") + "\nwhile [ ! -e " + At("ready") +
                                    " ]; do sleep 0.1; done\nexec xmessage -name own " + At("own") +
                                    "\n");
    AddAction("/bin/sh", At("program.sh"), true);
    Run();
    std::string pid;
    ASSERT_TRUE(WaitUntil([&] { return (pid = ReadFile(At("pid"))).ends_with('\n'); }));
    display_->MapWindowNaming("other", std::stoi(pid));
    ASSERT_TRUE(WaitUntil([&] { return display_->StateOf("other") >= 0; }));
    WriteFile(At("ready"), "");

    WaitUntil([&] {
        return display_->StateOf("own") == IconicState && display_->StateOf("other") == NormalState;
    });
    EXPECT_EQ(display_->StateOf("own"), IconicState);
    EXPECT_EQ(display_->StateOf("other"), NormalState);
}

struct UnavailableCase {
    std::string name;
    bool xDisplay; // an X display without a window manager, else offscreen
    std::string why;
};

void PrintTo(const UnavailableCase& row, std::ostream* out) {
    *out << row.name;
}

class Unavailable : public MinimisedStart, public testing::WithParamInterface<UnavailableCase> {};

TEST_P(Unavailable, TheTraceSaysOnceThatProgramsStartNormally) {
    if (GetParam().xDisplay && !StartDisplay(false))
        GTEST_SKIP() << "needs Xvfb";
    AddAction("/bin/true", "", true);
    AddAction("/bin/true", "", true);
    Run();
    EXPECT_EQ(Occurrences(Trace(), "Programs cannot start minimised here: " + GetParam().why +
                                       "; they start normally\r\n"),
              1u);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, Unavailable,
    testing::Values(
        UnavailableCase{"Offscreen", false, "the desktop is not an X11 display (offscreen)"},
        UnavailableCase{"NoWindowManager", true, "no window manager runs on the X display"}),
    [](const testing::TestParamInfo<UnavailableCase>& row) { return row.param.name; });

} // namespace
