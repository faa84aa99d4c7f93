// Starting programs: command lines split like a shell's, without expanding anything.
#include "platform/Processes.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitCommandLine, SplitsLikeAShellWithoutExpanding) {
    struct {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"  a   b ", {"a", "b"}},
        {"\"two words\" 'single $HOME' x\\ y", {"two words", "single $HOME", "x y"}},
        {"say \"a \\\"quoted\\\" word\"", {"say", "a \"quoted\" word"}},
        {"$(rm -rf /) `id` *.txt ; ls", {"$(rm", "-rf", "/)", "`id`", "*.txt", ";", "ls"}},
        {"empty \"\" ''", {"empty", "", ""}},
        {"C:\\\\path", {"C:\\path"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SplitCommandLine(c.line), c.arguments) << c.line;
}

} // namespace
