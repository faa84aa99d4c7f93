// The SQL Server instance test through the real runner program, as Zelvane starts it.
#include "SqlFixture.h"
#include "TdsTestServer.h"
#include "platform/FileStatus.h"
#include "tests/runner/RunnerFixture.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;
using runner_test::Clock;

// Runs the real runner program against a fake database server that accepts the login zelvane with
// the password Pa55.
class RunnerSql : public runner_test::RunnerFixture {
protected:
    // The missing-client test sets this variable, and it is cleared here so that later tests load
    // the real client library.
    void TearDown() override {
        unsetenv("ZELVANE_SQL_CLIENT_LIBRARY");
        RunnerFixture::TearDown();
    }
    // Saves an enabled connection for the primary or the secondary sequence; the ASSERT only ends
    // this helper, not the test.
    static void Store(bool primary, const std::string& server, const std::string& password) {
        SqlConnectionInfo connection;
        connection.Server(server);
        connection.Login("zelvane");
        connection.Password(password);
        connection.Enabled(true);
        ASSERT_TRUE(connection.SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(primary)));
    }
    // The host,port form points at the fake server's port on loopback.
    std::string Local() const { return "127.0.0.1," + std::to_string(server_.Port()); }
    // The runner reports its result to the fixture's listener, and the data argument is not used
    // by this test.
    std::string SqlCommandLine(bool primary) const {
        return TesterCommandLine(listener_.Port(), TestSqlServer, primary, "ignored data");
    }

    TdsTestServer server_{"zelvane", "Pa55"};
};

TEST_F(RunnerSql, AnAcceptedLoginRepliesForItsSequence) {
    Store(true, Local(), "Pa55");
    Store(false, Local(), "Pa55");
    for (bool primary : {true, false}) {
        runner_test::RunnerProcess runner = StartRunner(SqlCommandLine(primary));
        EXPECT_EQ(listener_.Receive(), ReplyMessage(6, primary));
        auto status = runner.WaitForEnd();
        // Passes only when a status was obtained, the runner exited normally and its exit code was
        // 0.
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    // One accepted login for each of the two runs.
    EXPECT_EQ(server_.Logins().size(), 2u);
}

// The primary sequence holds the right password, but the run is for the secondary one, whose
// password is wrong.
TEST_F(RunnerSql, ARefusedLoginIsRetriedEveryThreeSecondsWithTheSettingsReadAnew) {
    Store(true, Local(), "Pa55");
    Store(false, Local(), "Wrong");
    runner_test::RunnerProcess runner = StartRunner(SqlCommandLine(false));
    ASSERT_TRUE(server_.WaitForLogins(3, 30));
    auto logins = server_.Logins();
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(logins[i].accepted);
        // Attempts are at least 2.9 s apart, just under the three-second interval, which allows
        // for timing jitter, and less than 15 s apart.
        EXPECT_GE(logins[i].time - logins[i - 1].time, 2900ms);
        EXPECT_LT(logins[i].time - logins[i - 1].time, 15s);
    }
    // A refused login sends no reply to the listener.
    EXPECT_EQ(listener_.Receive(0ms), std::nullopt);
    // The corrected password is taken up by the next attempt, since each attempt reads the
    // settings again.
    Store(false, Local(), "Pa55");
    EXPECT_EQ(listener_.Receive(), ReplyMessage(6, false));
    EXPECT_TRUE(runner.WaitForEnd());
    // Refused logins write nothing to the event log.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(RunnerSql, APortWhereNothingListensKeepsTheRunnerTrying) {
    // Nothing listens on port 1, so every attempt fails to connect.
    Store(true, "127.0.0.1,1", "Pa55");
    runner_test::RunnerProcess runner = StartRunner(SqlCommandLine(true));
    // Seven seconds covers at least two retries, with no reply and no exit.
    EXPECT_EQ(listener_.Receive(7s), std::nullopt);
    EXPECT_FALSE(runner.WaitForEnd(0ms));
    Store(true, Local(), "Pa55");
    EXPECT_EQ(listener_.Receive(), ReplyMessage(6, true));
}

// Another user's server on the stored port gets no login; the runner goes on as for a server that
// is not up, and the event log says once who holds the port.
TEST_F(RunnerSql, AnotherUsersPortGetsNoLoginAndTheLogSaysWhoHoldsItOnce) {
    TdsTestServer foreign("zelvane", "Pa55", "", TdsTestServer::Answering, {AF_INET, 0, kMember});
    Store(true, "127.0.0.1," + std::to_string(foreign.Port()), "Pa55");
    runner_test::RunnerProcess runner = StartRunner(SqlCommandLine(true));
    // The runner is given time to reach the port and log who holds it.
    ASSERT_TRUE(WaitUntil([this] { return !LogLines().empty(); }));
    std::this_thread::sleep_for(7s); // two more attempts, 3 s apart
    // Exactly one log line appears over several attempts, naming the port and its owner.
    EXPECT_THAT(LogLines(),
                testing::ElementsAre(testing::HasSubstr("port " + std::to_string(foreign.Port()) +
                                                        " of 127.0.0.1: it is held by the user " +
                                                        platform::UserName(kMember))));
    EXPECT_EQ(foreign.Connections(), 0u);
    EXPECT_EQ(listener_.Receive(0ms), std::nullopt);
    // Pointing the settings at the fake server's port lets the next attempt succeed.
    Store(true, Local(), "Pa55");
    EXPECT_EQ(listener_.Receive(), ReplyMessage(6, true));
    EXPECT_TRUE(runner.WaitForEnd());
}

TEST_F(RunnerSql, AMissingClientAsksOncePerAttemptAndNeverLogsIn) {
    const std::string question = "You need to install the Microsoft SQL Server Native Client 2012\n"
                                 "\n"
                                 "Would you like to be taken to the website to download this now?";
    // The library name cannot be loaded, so every attempt finds no client.
    setenv("ZELVANE_SQL_CLIENT_LIBRARY", "libzelvane-no-such-client.so.0", 1);
    Store(true, Local(), "Pa55");
    runner_test::RunnerProcess runner = StartRunner(SqlCommandLine(true));
    // Without a display the question goes to standard error and is answered No.
    std::vector<Clock::time_point> asked;
    // Polls the runner's standard error every 20 ms and notes the time at which each new copy of
    // the question appears, until three have been seen or 30 s have passed.
    for (auto deadline = Clock::now() + 30s; asked.size() < 3 && Clock::now() < deadline;) {
        // The inner loop catches several copies that show up between two polls.
        while (asked.size() < Occurrences(ReadFile(ErrorFile()), question))
            asked.push_back(Clock::now());
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(asked.size(), 3u);
    // Three askings span two intervals of about three seconds, and 5500 ms leaves a margin below 6
    // s.
    EXPECT_GE(asked[2] - asked[0], 5500ms);
    // The event log gets one line for the missing library, however many attempts ask.
    EXPECT_THAT(LogLines(), testing::ElementsAre("No SQL Server login can be tried: FreeTDS's "
                                                 "library (package libsybdb5) cannot be loaded"));
    EXPECT_TRUE(server_.Logins().empty());
    EXPECT_EQ(listener_.Receive(0ms), std::nullopt);
    // The runner is still running, trying again.
    EXPECT_FALSE(runner.WaitForEnd(0ms));
}

} // namespace
