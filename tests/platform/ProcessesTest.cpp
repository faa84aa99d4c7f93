// Starting, finding and ending programs: command lines split like a shell's, without expanding
// anything, documents opened with the desktop's opener, and the single-instance lock.
#include "platform/Processes.h"
#include "tests/support/RootFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A path that begins with "-" reaches the opener as a path, never as an option.
TEST_F(OpenWithDesktop, HandsTheTargetWholeToTheOpenerOnThePath) {
    FakeDesktopOpener();
    for (auto [target, handed] :
         {std::pair<std::string, std::string>{"https://example.invalid/a b;$(id)",
                                              "https://example.invalid/a b;$(id)"},
          {At("notes file.rtf"), At("notes file.rtf")},
          {"-logs/20261217.log", "./-logs/20261217.log"}}) {
        std::filesystem::remove(At("record.txt"));
        pid_t pid = platform::OpenWithDesktop(target);
        ASSERT_NE(pid, 0) << target;
        platform::WaitForChild(pid);
        EXPECT_EQ(Record(), (std::vector<std::string>{"start xdg-open", "arg " + handed}));
    }
}

using Processes = RootFixture;

// Runs the body in a child process of its own (so that a lock it takes ends with it) and
// returns its exit status.
int InChild(const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int TakeInstanceLock() {
    return InChild([] { return platform::AcquireSingleInstanceLock("Zelvane") ? 0 : 1; });
}

// Another process holds the lock file in the folder from now on.
int HoldLock(const std::string& folder) {
    int fd = open((folder + "/Zelvane.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
}

TEST_F(Processes, TheInstanceLockIsHeldOncePerUser) {
    std::string folder = At("run/user/" + std::to_string(getuid()));
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(TakeInstanceLock(), 0);
    int fd = HoldLock(folder);
    EXPECT_EQ(TakeInstanceLock(), 1); // a second instance
    close(fd);
}

// Another user who made the session's lock folder first, or may write to it, could hold the
// lock: the lock then goes to a private folder of the user's own.
TEST_F(Processes, TheInstanceLockShunsAFolderThatIsNotTheUsersAlone) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> spoil; // false when it cannot be set up here
    };
    const Case cases[] = {
        {"another user's folder",
         [](const std::string& folder) {
             return getuid() == 0 && chown(folder.c_str(), 65534, 65534) == 0;
         }},
        {"a folder others may write to",
         [](const std::string& folder) { return chmod(folder.c_str(), 0777) == 0; }},
        {"a link to another folder",
         [this](const std::string& folder) {
             std::filesystem::create_directories(At("elsewhere"));
             std::filesystem::remove_all(folder);
             std::filesystem::create_directory_symlink(At("elsewhere"), folder);
             return true;
         }},
    };
    for (const Case& c : cases) {
        TempFolder root("zelvane-lock");
        root.ExportAsRoot();
        std::string folder = root.At("run/user/" + std::to_string(getuid()));
        std::filesystem::create_directories(folder);
        chmod(folder.c_str(), 0700);
        if (!c.spoil(folder))
            continue;
        int fd = HoldLock(folder);
        EXPECT_EQ(TakeInstanceLock(), 0) << c.name;
        std::string own = root.At("home/.local/share/zelvane/run");
        struct stat info {};
        ASSERT_EQ(stat((own + "/Zelvane.lock").c_str(), &info), 0) << c.name;
        ASSERT_EQ(stat(own.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
        close(fd);
    }
    root_.ExportAsRoot();
}

// With no descriptor left (a flood of connections, say), the state file of a process cannot be
// opened: a process that can be signalled is alive all the same.
TEST_F(Processes, AProcessIsRunningWhenNoDescriptorIsLeftToReadItsState) {
    pid_t parent = getpid();
    EXPECT_EQ(InChild([parent] {
                  rlimit limit{64, 64};
                  setrlimit(RLIMIT_NOFILE, &limit);
                  while (dup(0) >= 0) {
                  }
                  if (errno != EMFILE)
                      return 2;
                  return platform::ProcessExists(parent) && platform::ProcessExists(getpid()) ? 0
                                                                                              : 1;
              }),
              0);
}

// A leftover is the user's own process of the program whose parent runs another program than
// the one given (the program that started it has gone). A program file replaced while its
// process runs (an upgrade, a rebuild) reads as "<path> (deleted)"; the process is still found by
// the path, and so is one of the new file.
TEST_F(Processes, AnOrphanIsFoundByItsProgramFileAfterTheFileWasReplaced) {
    std::string program = At("bin/sleeper");
    std::filesystem::create_directories(At("bin"));
    std::filesystem::copy_file("/bin/sleep", program);
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    pid_t old = platform::StartProcess(program, {"1000"});
    ASSERT_NE(old, 0);
    // posix_spawn returns after exec
    EXPECT_FALSE(platform::FindOrphanByProgram(program, self));
    ASSERT_EQ(platform::FindOrphanByProgram(program, At("bin/Zelvane")).Id(), old);
    std::filesystem::copy_file("/bin/sleep", At("bin/sleeper.new"));
    std::filesystem::rename(At("bin/sleeper.new"), program);

    platform::ProcessHandle orphan = platform::FindOrphanByProgram(program, At("bin/Zelvane"));
    EXPECT_EQ(orphan.Id(), old);
    platform::EndProcess(orphan);
    EXPECT_FALSE(platform::FindOrphanByProgram(program, At("bin/Zelvane")));
    waitpid(old, nullptr, 0);
}

TEST_F(Processes, AnotherUsersProcessIsNoOrphanOfOurs) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's process needs root";
    std::string program = At("bin/sleeper");
    std::filesystem::create_directories(At("bin"));
    std::filesystem::copy_file("/bin/sleep", program);
    chmod(At("").c_str(), 0755);
    pid_t other = platform::StartProcess(
        "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program, "1000"});
    ASSERT_TRUE(WaitUntil([&] {
        return std::filesystem::read_symlink("/proc/" + std::to_string(other) + "/exe") == program;
    }));
    EXPECT_FALSE(platform::FindOrphanByProgram(program, At("bin/Zelvane")));
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// How a reaped child ended, as a wait status tells it.
std::string HowItEnded(int status) {
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

bool RunsProgram(pid_t pid, const std::string& program) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program;
}

// A process ends with SIGTERM, one that ignores SIGTERM with SIGKILL once the grace time has
// passed, and one that has already ended is sent nothing and reported gone.
TEST_F(Processes, EndingAProcessSendsSigtermThenSigkillAndNothingOnceItHasEnded) {
    std::string program = At("bin/sleeper");
    std::filesystem::create_directories(At("bin"));
    std::filesystem::copy_file("/bin/sleep", program);
    struct Case {
        const char* name;
        std::string script; // run by sh
        bool endsAlone;     // it ends before it is ended
        std::string ended;
    };
    const Case cases[] = {
        {"a program", "exec " + program + " 1000", false, "signal 15"},
        {"a program that ignores SIGTERM", "trap '' TERM; exec " + program + " 1000", false,
         "signal 9"},
        {"a process that has ended", "exit 3", true, "exit 3"},
    };
    for (const Case& c : cases) {
        pid_t pid = platform::StartProcess("/bin/sh", {"-c", c.script});
        ASSERT_NE(pid, 0) << c.name;
        platform::ProcessHandle process = platform::ProcessHandle::Open(pid);
        ASSERT_TRUE(process) << c.name;
        // Once the shell runs the program, its signals are set up.
        ASSERT_TRUE(WaitUntil([&] {
            return c.endsAlone ? process.HasEnded() : RunsProgram(pid, program);
        })) << c.name;
        platform::EndProcess(process);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.name;
        EXPECT_EQ(HowItEnded(status), c.ended) << c.name;
        EXPECT_TRUE(process.HasEnded()) << c.name;
        EXPECT_FALSE(process.Signal(SIGTERM)) << c.name;
    }
}

// The id of a process that ended and was reaped passes to another process. A handle taken of the
// first never reaches the second: here the second gets the same id in a PID namespace of the
// test's own, where the next id can be chosen.
TEST_F(Processes, AnEndedProcessWhoseIdPassedToAnotherIsNotHit) {
    constexpr int kCannot = 77;
    int result = InChild([] {
        if (unshare(CLONE_NEWPID) != 0)
            return kCannot;
        // The first child is the namespace's init: when it ends, so does all below it.
        return InChild([] {
            auto startSleeper = [] {
                pid_t pid = fork();
                if (pid == 0) {
                    pause();
                    _exit(0);
                }
                return pid;
            };
            pid_t first = startSleeper();
            platform::ProcessHandle found = platform::ProcessHandle::Open(first);
            kill(first, SIGKILL);
            waitpid(first, nullptr, 0);
            std::string last = std::to_string(first - 1);
            int fd = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
            bool chosen =
                fd >= 0 && write(fd, last.data(), last.size()) == static_cast<ssize_t>(last.size());
            if (fd >= 0)
                close(fd);
            pid_t second = startSleeper();
            if (!found || !chosen || second != first)
                return kCannot;
            platform::EndProcess(found);
            // The test ends the second itself and waits for its end: it ends by this SIGKILL
            // unless a signal of the ending reached it first (a fatal signal decides the end
            // once it is sent, even before the process has run again).
            kill(second, SIGKILL);
            int status = 0;
            bool ended = waitpid(second, &status, 0) == second;
            return ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && found.HasEnded()
                       ? 0
                       : 1;
        });
    });
    if (result == kCannot)
        GTEST_SKIP() << "needs a PID namespace of the test's own (root)";
    EXPECT_EQ(result, 0);
}

} // namespace
