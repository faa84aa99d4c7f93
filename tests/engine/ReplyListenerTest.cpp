// The reply listener alone, with real runners: a reply is handed on only when the runner that its
// test waits for sent it, whoever else sends one and from wherever on the machine.
#include "engine/ReplyListener.h"
#include "ClosedConnections.h"
#include "platform/Processes.h"
#include "shared/DebugTrace.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "tests/support/Loopback.h"
#include "tests/support/QtWait.h"
#include "tests/support/RootFixture.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace {

struct Heard {
    double testType;
    pid_t runner;
    bool operator==(const Heard&) const = default;
};

class ReplyListenerTest : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        InitDebugMode("/DEBUG=MAX");
        ASSERT_TRUE(listener_.Listen(8925));
    }
    void TearDown() override {
        for (pid_t pid : started_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        RootFixture::TearDown();
    }

    // A runner as Zelvane starts it, of a primary test of the type; the listener takes its
    // replies as those of the test.
    pid_t StartRunner(int testType, const std::string& data) {
        runner_ = platform::StartProcess(
            RUNNER_PROGRAM, {TesterCommandLine(listener_.Port(), testType, true, data)});
        EXPECT_NE(runner_, 0);
        if (runner_ != 0) // a refused start has no process to end (0 would be our own group)
            started_.push_back(runner_);
        return runner_;
    }
    // The status that the sending child ended with, the event loop running meanwhile.
    static int EndOf(pid_t child) {
        int status = -1;
        EXPECT_TRUE(SpinUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The bytes that have arrived for the listener at the port and wait to be read, from the
    // kernel's table of IPv4 sockets: on connections that are open, or whose sender has ended
    // what it sends.
    static int BytesWaiting(int port) {
        char local[16];
        std::snprintf(local, sizeof local, ":%04X", port);
        std::istringstream table(ReadFile("/proc/net/tcp"));
        std::string line, slot, from, to, state, queues;
        std::getline(table, line);
        int waiting = 0;
        while (std::getline(table, line)) {
            std::istringstream(line) >> slot >> from >> to >> state >> queues;
            if (from.ends_with(local) && (state == "01" || state == "08"))
                waiting += std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
        return waiting;
    }
    std::string Trace() const {
        return ReadFile(At("var/log/DebugFiles/engine_tests.") + DateTools::TodayText() + ".log");
    }
    size_t Closed(const std::string& how = "closed") const {
        return ClosedConnections(Trace(), how);
    }

    pid_t runner_ = 0;
    std::vector<pid_t> started_;
    std::vector<Heard> heard_;
    ReplyListener listener_{[this](const TesterReply&) { return runner_; },
                            [this](const TesterReply& reply, pid_t runner) {
                                heard_.push_back({reply.TestType, runner});
                            }};
};

// The runner holds its end of the connection until the listener has read its reply and closed
// it, so the reply counts however long the listener takes to look; then the runner ends.
TEST_F(ReplyListenerTest, ARunnersReplyCountsHoweverLateItIsRead) {
    pid_t runner = StartRunner(TestFolder, At(""));
    // The event loop held while the runner connects and sends, and a while after.
    ASSERT_TRUE(WaitUntil([&] { return BytesWaiting(listener_.Port()) > 0; }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(platform::ProcessExists(runner));
    ASSERT_TRUE(SpinUntil([&] { return !heard_.empty(); }));
    EXPECT_EQ(heard_, (std::vector<Heard>{{TestFolder, runner}}));
    EXPECT_TRUE(SpinUntil([&] { return !platform::ProcessExists(runner); }));
    EXPECT_EQ(listener_.ConnectionCount(), 0);
}

// Replies that other processes send for the test while its runner waits: none is handed on,
// another user's connection is closed before anything is read, and each is closed at once.
TEST_F(ReplyListenerTest, RepliesFromOtherProcessesAreNotHandedOn) {
    StartRunner(TestFolder, At("missing"));
    const bool root = geteuid() == 0;
    const ForeignSender senders[] = {
        {"this user", 0, "127.0.0.1"},
        {"this user from 127.0.0.2", 0, "127.0.0.2"},
        {"this user over IPv6", 0, nullptr},
        {"another user", 65534, "127.0.0.1"},
        {"another user from 127.0.0.2", 65534, "127.0.0.2"},
        {"another user over IPv6", 65534, nullptr},
    };
    size_t ignored = 0, unread = 0;
    for (const ForeignSender& sender : senders) {
        if (sender.uid != 0 && !root)
            continue;
        pid_t child = SendFromChild(sender, listener_.Port(), ReplyMessage(TestFolder, true));
        EXPECT_EQ(EndOf(child), 0) << sender.name;
        (sender.uid != 0 ? unread : ignored)++;
        EXPECT_TRUE(SpinUntil([&] {
            return Closed("closed: its reply does not come from the runner of its test") ==
                       ignored &&
                   Closed("closed unread: its sender belongs to another user") == unread;
        })) << sender.name;
    }
    if (!root)
        GTEST_SKIP() << "senders of another user need root";
    Spin(100);
    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(listener_.ConnectionCount(), 0);
}

// A sender that has closed its end proves nothing, whatever becomes of the runner later.
TEST_F(ReplyListenerTest, ASenderThatHasGoneProvesNothing) {
    pid_t runner = StartRunner(TestFolder, At("missing"));
    ASSERT_NE(runner, 0);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(SendOnLoopback(listener_.Port(), ReplyMessage(TestFolder, true)));
    kill(runner, SIGKILL);
    ASSERT_TRUE(SpinUntil([&] { return Closed() == 20; }));
    EXPECT_TRUE(heard_.empty());
}

// A runner sends its few bytes at once: the listener holds a few dozen connections at most (a
// new one ends the one idle longest, reading what it has sent first) and drops one that has
// sent nothing for a few seconds, so that no local process can use up its descriptors.
TEST_F(ReplyListenerTest, HoldsAFewConnectionsAndDropsIdleOnes) {
    std::vector<int> clients;
    auto closedByListener = [](int fd) {
        char byte;
        return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    };
    for (int i = 0; i < ReplyListener::kMaxConnections; ++i)
        clients.push_back(ConnectOnLoopback(listener_.Port()));
    ASSERT_TRUE(
        SpinUntil([&] { return listener_.ConnectionCount() == ReplyListener::kMaxConnections; }));
    // The one idle longest has sent a reply meanwhile: it is read, not dropped.
    std::string reply = ReplyMessage(TestFolder, true);
    ASSERT_EQ(write(clients.front(), reply.data(), reply.size()), ssize_t(reply.size()));
    clients.push_back(ConnectOnLoopback(listener_.Port()));
    clients.push_back(ConnectOnLoopback(listener_.Port()));
    EXPECT_TRUE(
        SpinUntil([&] { return closedByListener(clients[0]) && closedByListener(clients[1]); }));
    EXPECT_LE(listener_.ConnectionCount(), ReplyListener::kMaxConnections);
    EXPECT_TRUE(SpinUntil([&] {
        return listener_.ConnectionCount() == 0 &&
               std::all_of(clients.begin(), clients.end(), closedByListener) &&
               Closed() == clients.size();
    }));
    EXPECT_EQ(Closed("closed: too many connections are held"), 1u);
    EXPECT_EQ(Closed("closed: no runner of Zelvane waits for its reply"), 1u);
    EXPECT_EQ(Closed("closed: nothing arrived for 5 seconds"), clients.size() - 2);
    for (int fd : clients)
        close(fd);
}

// A flood of another user's replies, each closed, leaves a few lines in the trace: the first
// connection's, then one a second at most that counts those closed since.
TEST_F(ReplyListenerTest, AnotherUsersFloodOfConnectionsIsTracedInSummary) {
    if (geteuid() != 0)
        GTEST_SKIP() << "senders of another user need root";
    constexpr size_t kFlood = 2000;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        EndOf(FloodFromChild(65534, listener_.Port(), kFlood, ReplyMessage(TestFolder, true))), 0);
    ASSERT_TRUE(SpinUntil([&] { return Closed() == kFlood; })) << Closed();
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LE(Occurrences(Trace(), "Reply connection"), 2 * static_cast<size_t>(seconds) + 2);
    EXPECT_EQ(listener_.ConnectionCount(), 0);
}

} // namespace
