// The reply listener: which messages mark which slot, and when a sequence completes.
#include "MainWindowFixture.h"
#include "platform/Locations.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/OwnNetwork.h"

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// The window's runners live until they are ended, as those of tests that never succeed do: the
// window's check of its runners fails the test of a runner that has gone, and a reply that comes
// after that, as on a loaded machine, would find nothing to finish.
class Listener : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        std::filesystem::create_directories(At("prog"));
        std::filesystem::copy_file("/bin/sleep", At("prog/sleeper"));
        WriteFile(At("prog/ovZelvaneTester"), "#!/bin/sh\nexec \"${0%/*}/sleeper\" 100000\n");
        std::filesystem::permissions(At("prog/ovZelvaneTester"), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        platform::SetProgramFolderForTests(At("prog"));
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        platform::SetProgramFolderForTests("");
    }
};

// Every port on 127.0.0.1 from the first up held by another user's processes, in a network
// namespace of the test's own that the test's thread enters meanwhile, so that nothing else on
// the machine notices.
class PortsHeld {
public:
    explicit PortsHeld(int first) {
        held_ = network_.Made();
        for (int from = first; from <= 65535 && held_; from += kPortsPerHolder)
            held_ = Hold(from, std::min(from + kPortsPerHolder - 1, 65535));
    }
    ~PortsHeld() {
        for (pid_t holder : holders_) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
    }
    PortsHeld(const PortsHeld&) = delete;
    PortsHeld& operator=(const PortsHeld&) = delete;

    // False when the namespace could not be made (the test is not root, say).
    bool Held() const { return held_; }

private:
    // Fewer than a process may have descriptors once it has raised its limit to the most it may.
    static constexpr int kPortsPerHolder = 4000;

    // A child process of another user that holds the ports from, to until it is killed; false
    // when it could not.
    bool Hold(int from, int to) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return false;
        pid_t holder = fork();
        if (holder == 0) {
            if (!BecomeNobody())
                _exit(2);
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
            for (int port = from; port <= to; ++port) {
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<uint16_t>(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (bind(socket(AF_INET, SOCK_STREAM, 0), reinterpret_cast<sockaddr*>(&address),
                         sizeof address) != 0)
                    _exit(2);
            }
            (void)!write(ready[1], "", 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char byte;
        bool held = holder > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (holder > 0)
            holders_.push_back(holder);
        return held;
    }

    OwnNetwork network_;
    bool held_ = false;
    std::vector<pid_t> holders_;
};

std::vector<std::string> SuccessLines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.starts_with("Test Success: ") || line.starts_with("All "))
            found.push_back(line);
    return found;
}

TEST_F(Listener, MessagesMarkTheSlotOfTheirSequenceAndType) {
    settings_->UseAlternateSequence(true);
    EnableTest(true, 0, "a..b");
    EnableTest(true, 1, "/nowhere");
    EnableTest(false, 1, "/nowhere");
    EnableTest(false, 3, "100");
    AddAction(true, "Primary", Script("primary"));
    ASSERT_TRUE(Load());

    struct Case {
        const char* name;
        QByteArray message;
        const char* list;
        const char* key;
    };
    const Case cases[] = {
        {"alternate",
         QByteArray("SUCCESS\x17"
                    "1\x17"
                    "0"),
         "lvwAlternateTests", "i8"},
        {"primary as 1.0",
         QByteArray("SUCCESS\x17"
                    "0\x17"
                    "1.0"),
         "lvwPrimaryTests", "i0"},
        {"any other flag is alternate",
         QByteArray("SUCCESS\x17"
                    "3\x17"
                    "2"),
         "lvwAlternateTests", "i10"},
    };
    for (const Case& c : cases) {
        SendReply(c.message);
        EXPECT_TRUE(SpinUntil([&] { return IconOf(c.list, c.key) == "GREENTICK"; })) << c.name;
    }
    EXPECT_NE(IconOf("lvwPrimaryTests", "i1"), "GREENTICK");
    SendReply(QByteArray("SUCCESS\x17"
                         "1\x17"
                         "01"));
    ASSERT_TRUE(SpinUntil([this] { return CountLogLines("Primary action sequence finished"); }));

    EXPECT_EQ(SuccessLines(LogLines()),
              (std::vector<std::string>{"Test Success: Alternate Network Location Available",
                                        "Test Success: Primary Network Address Available",
                                        "Test Success: Alternate Wait for Time",
                                        "All Alternate Tests Complete.  Alternate Sequence Start "
                                        "in 30 seconds",
                                        "Test Success: Primary Network Location Available",
                                        "All Primary Tests Complete"}));
    EXPECT_EQ(RecordOf(1), std::vector<std::string>{"start primary"});
}

TEST_F(Listener, MalformedAndRandomDataMarksNothing) {
    EnableTest(true, 1, "/nowhere");
    ASSERT_TRUE(Load());

    std::vector<QByteArray> messages = {
        "SUCCESS",
        QByteArray("SUCCESS\x17"),
        QByteArray("SUCCESS\x17"
                   "1"),
        "success\x17"
        "1\x17"
        "1",
        QByteArray(" SUCCESS\x17"
                   "1\x17"
                   "1"),
        QByteArray("\x17\x17\x17"),
        QByteArray(1, '\0'),
        QByteArray(70000, 'S'),
    };
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        QByteArray noise(1 + static_cast<int>(random() % 300), '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        messages.push_back(noise);
    }
    for (const QByteArray& message : messages)
        SendReply(message);
    // A message split over two receives is not put together either: the listener closes the
    // connection after the first.
    int split = ConnectOnLoopback(ReplyPort());
    ASSERT_EQ(send(split, "SUCC", 4, MSG_NOSIGNAL), 4);
    ASSERT_TRUE(SpinUntil([split] {
        char byte;
        return recv(split, &byte, 1, MSG_DONTWAIT) == 0;
    }));
    (void)send(split,
               "ESS\x17"
               "1\x17"
               "1",
               7, MSG_NOSIGNAL);
    close(split);
    Spin(300);

    EXPECT_NE(IconOf("lvwPrimaryTests", "i1"), "GREENTICK");
    EXPECT_TRUE(SuccessLines(LogLines()).empty());
    SendReply(QByteArray::fromStdString(ReplyMessage(1, true)));
    EXPECT_TRUE(SpinUntil([this] { return CountLogLines("All Primary Tests Complete") == 1; }));
}

TEST_F(Listener, ClosedConnectionsAreReleased) {
    EnableTest(true, 1, "/nowhere");
    ASSERT_TRUE(Load());
    Spin(2500); // the window checks its runners twice meanwhile: the replies come late
    for (int i = 0; i < 50; ++i)
        SendReply(QByteArray::fromStdString(ReplyMessage(1, true)));
    // The first finishes the test; the others finish nothing and change nothing.
    ASSERT_TRUE(SpinUntil([this] { return CountLogLines("All Primary Tests Complete") == 1; }));
    EXPECT_TRUE(
        SpinUntil([this] { return window_->findChild<ReplyListener*>()->ConnectionCount() == 0; }));
    EXPECT_EQ(CountLogLines("Test Success: Primary Network Location Available"), 1);
    EXPECT_EQ(CountLogLines("Starting Primary action sequence"), 1);
}

// Makes the next process of this PID namespace take the id.
bool NextIdIs(pid_t id) {
    std::string last = std::to_string(id - 1);
    int fd = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && write(fd, last.data(), last.size()) == ssize_t(last.size());
    if (fd >= 0)
        close(fd);
    return written;
}

// Runs the test again, alone, in a new run of the test program that is the first process (id 1)
// of a PID namespace of its own, with a mount namespace whose /proc shows that PID namespace.
// True when that run passed.
bool PassesInOwnPidNamespace() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    return InChild([&filter] {
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
            return false;
        pid_t first = fork();
        if (first == 0) {
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                mount("proc", "/proc", "proc", 0, nullptr) == 0)
                execl("/proc/self/exe", "engine_tests", filter.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        return first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    });
}

// A runner that has ended and been reaped leaves its id to the next process, which may be
// another child of Zelvane (an action's program, say): through the handles taken at their start,
// the runners' check still finds the runner gone, and ending the runners reaches the runners only.
// The id passes in a PID namespace of the test's own, where the next id can be chosen.
TEST_F(Listener, AChildThatTookTheIdOfAnEndedRunnerIsNeitherCountedNorEnded) {
    if (getpid() != 1) {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs a PID namespace of the test's own (root)";
        EXPECT_TRUE(PassesInOwnPidNamespace());
        return;
    }
    EnableTest(true, 1, "/nowhere");
    ASSERT_TRUE(Load());
    std::vector<pid_t> runners;
    ASSERT_TRUE(SpinUntil([&] { return (runners = ProcessesUsing(root_.Path())).size() == 1; }));
    pid_t runner = runners.front();
    kill(runner, SIGKILL);
    // The window's child reaper reaps it: its id is free.
    ASSERT_TRUE(SpinUntil([runner] { return kill(runner, 0) != 0; }));
    ASSERT_TRUE(NextIdIs(runner));
    pid_t other = fork();
    if (other == 0) {
        pause();
        _exit(0);
    }
    ASSERT_EQ(other, runner);
    // The runner's check finds it gone, although its id is taken.
    EXPECT_TRUE(SpinUntil(
        [this] { return CountLogLines("Test Failed: Primary Network Location Available") == 1; }));
    window_->TerminateTests();
    // The test ends the other child itself: it ends by this SIGKILL unless a signal of the
    // ending reached it first.
    kill(other, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "ending the runners reached the child that took the id";
}

// With every port from 8925 up held by others, Zelvane says so in its box, and in the event log
// with the cause to look for, and starts nothing.
TEST_F(Listener, EveryPortFrom8925UpHeldIsSaidAndStartsNothing) {
    EnableTest(true, 3, "0");
    AddAction(true, "Primary", Script("primary"));
    MessageBoxRecorder boxes;
    {
        PortsHeld held(8925);
        if (!held.Held())
            GTEST_SKIP() << "holding every port needs a network namespace of the test's own";
        EXPECT_FALSE(Load());
    }
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Unable to open listen port to receive test replies!"});
    EXPECT_EQ(boxes.shown.at(0).icon, platform::MessageIcon::Critical);
    EXPECT_EQ(CountLogLines("Unable to open listen port to receive test replies: no port from "
                            "8925 up could be opened. Look for another program or user holding "
                            "the ports from 8925 up."),
              1);
    EXPECT_EQ(CountLogLines("Start Tests"), 0);
    EXPECT_TRUE(Record().empty());
}

} // namespace
