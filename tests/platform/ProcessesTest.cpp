// Starting programs: command lines split like a shell's, without expanding anything, and
// documents opened with the desktop's opener.
#include "platform/Processes.h"
#include "tests/support/RootFixture.h"

namespace {

TEST(SplitCommandLine, SplitsLikeAShellWithoutExpanding) {
    struct {
        const char* name;
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"empty", "", {}},
        {"blanks", "  a   b ", {"a", "b"}},
        {"quotes and escaped blank",
         "\"two words\" 'single $HOME' x\\ y",
         {"two words", "single $HOME", "x y"}},
        {"escaped quotes", "say \"a \\\"quoted\\\" word\"", {"say", "a \"quoted\" word"}},
        {"nothing expanded",
         "$(rm -rf /) `id` *.txt ; ls",
         {"$(rm", "-rf", "/)", "`id`", "*.txt", ";", "ls"}},
        {"empty arguments", "empty \"\" ''", {"empty", "", ""}},
        {"escaped backslash", "C:\\\\path", {"C:\\path"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SplitCommandLine(c.line), c.arguments) << c.name;
}

using OpenWithDesktop = RootFixture;

TEST_F(OpenWithDesktop, HandsTheTargetWholeToTheOpenerOnThePath) {
    FakeDesktopOpener();
    for (const std::string& target : {std::string("https://example.invalid/a b;$(id)"),
                                      At("notes file.rtf"), std::string("-x")}) {
        std::filesystem::remove(At("record.txt"));
        pid_t pid = platform::OpenWithDesktop(target);
        ASSERT_NE(pid, 0) << target;
        platform::WaitForChild(pid);
        EXPECT_EQ(Record(), (std::vector<std::string>{"start xdg-open", "arg " + target}));
    }
}

} // namespace
