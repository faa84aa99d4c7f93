/*
 * Checks SqlConnectionInfo::TestConnection against a TDS server running in this process on
 * loopback. It covers which server strings, accounts and databases log in, how a connection text
 * replaces the object's own settings, and what a failure shows. It also checks that silent,
 * trickling or unreachable servers end within the time-out without leaking threads or descriptors
 * and without parallel connections. Each test gets a fresh root, a server that expects one login,
 * password and database, and a recorder that answers every message box with Ok. TestConnection
 * takes a connection text, a time-out in seconds and a quiet flag that suppresses the message box
 * when true.
 */
#include "SqlFixture.h"
#include "TdsTestServer.h"
#include "platform/FreeTds.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Wait.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SqlLogin : public SqlFixture {
protected:
    TdsTestServer server_{"zelvane", "Pa55;word", "Stock"};
    MessageBoxRecorder boxes_{platform::MessageAnswer::Ok};
};

TEST_F(SqlLogin, TheServerFormsReachTheServer) {
    std::string port = std::to_string(server_.Port());
    // Each form must reach the same server: spaces around host and port are ignored, a colon also
    // separates the port, and an instance name is ignored once a port is given.
    for (const std::string& form : {"127.0.0.1," + port, " 127.0.0.1 , " + port,
                                    "127.0.0.1:" + port, "127.0.0.1\\IGNORED," + port}) {
        EXPECT_TRUE(Connection(form, "zelvane", "Pa55;word").TestConnection("", 15, true)) << form;
    }
    // One recorded login per form shows that each attempt got as far as LOGIN7.
    ASSERT_EQ(server_.Logins().size(), 4u);
    auto login = server_.Logins().front();
    EXPECT_EQ(login.user, "zelvane");
    EXPECT_EQ(login.password, "Pa55;word");
    EXPECT_EQ(login.application, "sql_tests");
}

struct LoginCase {
    const char* name;
    const char* login;
    const char* password;
    const char* database;
    bool accepted;
};

TEST_F(SqlLogin, OnlyTheRightAccountAndDatabaseLogIn) {
    // Database names match case-insensitively ('stock' against 'Stock') but passwords match
    // exactly; a wrong account, a missing password or an unknown database is refused.
    const LoginCase cases[] = {
        {"right account", "zelvane", "Pa55;word", "", true},
        {"database in other case", "zelvane", "Pa55;word", "stock", true},
        {"password in other case", "zelvane", "pa55;word", "", false},
        {"other login", "other", "Pa55;word", "", false},
        {"no password", "zelvane", "", "", false},
        {"other database", "zelvane", "Pa55;word", "Payroll", false},
    };
    for (const auto& c : cases) {
        auto connection = Connection(LocalServer(server_.Port()), c.login, c.password, c.database);
        EXPECT_EQ(connection.TestConnection("", 15, true), c.accepted) << c.name;
    }
    // The server records refused logins too, so the count equals the number of cases; every
    // attempt is quiet, so no box is shown.
    EXPECT_EQ(server_.Logins().size(), std::size(cases));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(SqlLogin, APasswordBeyondAsciiArrivesIntact) {
    // A second server without a database; the password's two-byte and three-byte UTF-8 characters
    // must survive conversion to UTF-16 and the LOGIN7 password scrambling.
    TdsTestServer server("zelvane", "pässwörd€");
    EXPECT_TRUE(Connection(LocalServer(server.Port()), "zelvane", "pässwörd€")
                    .TestConnection("", 15, true));
}

TEST_F(SqlLogin, AFailureIsShownUnlessQuietAndNeverShowsThePassword) {
    auto connection = Connection(LocalServer(server_.Port()), "zelvane", "Wrong-Pa55");
    EXPECT_FALSE(connection.TestConnection("", 15, true));
    EXPECT_TRUE(boxes_.shown.empty());
    // The same failure, not quiet, shows exactly one box that names the server's error and the
    // server string but never the password.
    EXPECT_FALSE(connection.TestConnection("", 15, false));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.find("Login failed for user 'zelvane'."), std::string::npos);
    EXPECT_NE(boxes_.shown[0].text.find(LocalServer(server_.Port())), std::string::npos);
    EXPECT_EQ(boxes_.shown[0].text.find("Wrong-Pa55"), std::string::npos);
}

TEST_F(SqlLogin, AConnectionTextStandsForTheObjectsOwnConnection) {
    std::string port = std::to_string(server_.Port());
    // The object's own server and login cannot work, so success proves that the text's keys
    // replaced them while the object's own password still filled in.
    auto own = Connection("a..b", "nobody", "Pa55;word");
    EXPECT_TRUE(own.TestConnection("Server=127.0.0.1," + port + ";UID=zelvane", 15, true));
    EXPECT_TRUE(own.TestConnection(
        "Data Source = 127.0.0.1," + port + " ; User ID=zelvane;Initial Catalog=Stock", 15, true));
    EXPECT_FALSE(
        own.TestConnection("Server=127.0.0.1," + port + ";UID=zelvane;Database=Payroll", 15, true));
    // With an empty object, a quoted PWD keeps its semicolon as part of the password; without PWD
    // the empty password is used and the login fails.
    auto quoted = Connection("", "", "");
    EXPECT_TRUE(quoted.TestConnection("Server=127.0.0.1," + port + ";UID=zelvane;PWD=\"Pa55;word\"",
                                      15, true));
    EXPECT_FALSE(quoted.TestConnection("Server=127.0.0.1," + port + ";UID=zelvane", 15, true));
}

TEST_F(SqlLogin, UnreachableServersFailQuickly) {
    // Nothing listens on port 1; "a..b" fails without asking any resolver.
    for (const std::string server : {"127.0.0.1,1", "a..b", ""}) {
        auto start = Clock::now();
        EXPECT_FALSE(Connection(server, "zelvane", "pw").TestConnection("", 15, true)) << server;
        EXPECT_LT(SecondsSince(start), 10.0) << server;
    }
}

TEST_F(SqlLogin, AServerThatNeverAnswersTimesOut) {
    // A Silent server reads messages but never replies, so only the 2-second time-out can end the
    // attempt; taking 1.5 to 10 seconds shows that it did.
    TdsTestServer silent("zelvane", "pw", "", TdsTestServer::Silent);
    auto start = Clock::now();
    EXPECT_FALSE(
        Connection(LocalServer(silent.Port()), "zelvane", "pw").TestConnection("", 2, true));
    EXPECT_GE(SecondsSince(start), 1.5);
    EXPECT_LT(SecondsSince(start), 10.0);
    // The abandoned attempt lets go of its one connection and tries no other protocol after it.
    EXPECT_TRUE(silent.WaitForConnections(1, 30));
    EXPECT_TRUE(silent.WaitUntilAllClosed(30));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(silent.Connections(), 1u);
}

// The entries of a folder under /proc/self: this process's threads or descriptors.
size_t Count(const char* folder) {
    auto entries = std::filesystem::directory_iterator(folder);
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

// The client restarts its own time-out at every byte, so only the attempt's own bound ends it.
TEST_F(SqlLogin, AServerThatTricklesBytesIsLetGoOfAtTheTimeOut) {
    TdsTestServer trickling("zelvane", "pw", "", TdsTestServer::Trickling);
    auto connection = Connection(LocalServer(trickling.Port()), "zelvane", "pw");
    EXPECT_FALSE(connection.TestConnection("", 2, true)); // whatever the client keeps is there
    // Counted once the server has served the connection and its thread has ended.
    EXPECT_TRUE(trickling.WaitForConnections(1, 30));
    EXPECT_TRUE(trickling.WaitUntilAllClosed(30));
    // The baseline is taken after the first attempt's server thread is joined, so only the client
    // and the later attempts can change the counts.
    size_t threads = Count("/proc/self/task");
    size_t descriptors = Count("/proc/self/fd");
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto start = Clock::now();
        EXPECT_FALSE(connection.TestConnection("", 2, true));
        EXPECT_LT(SecondsSince(start), 10.0);
    }
    EXPECT_TRUE(trickling.WaitForConnections(4, 30));
    EXPECT_TRUE(trickling.WaitUntilAllClosed(30));
    EXPECT_EQ(trickling.Connections(), 4u);
    // Threads the client ends may linger briefly, so the count is waited for first and then must
    // equal the baseline exactly, as must the descriptor count.
    EXPECT_TRUE(WaitUntil([&] { return Count("/proc/self/task") <= threads; }));
    EXPECT_EQ(Count("/proc/self/task"), threads);
    EXPECT_EQ(Count("/proc/self/fd"), descriptors);
}

TEST_F(SqlLogin, OneLoginAtATimeIsInFlight) {
    TdsTestServer trickling("zelvane", "pw", "", TdsTestServer::Trickling);
    auto connection = Connection(LocalServer(trickling.Port()), "zelvane", "pw");
    // Three threads share one object with a 1-second time-out; the server never finishes a reply,
    // so a peak of one open connection means the attempts ran one after another.
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 3; ++caller)
        callers.emplace_back([&] { EXPECT_FALSE(connection.TestConnection("", 1, true)); });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_TRUE(trickling.WaitUntilAllClosed(30));
    EXPECT_EQ(trickling.MostOpenAtOnce(), 1u);
}

TEST_F(SqlLogin, AnInstanceWithoutABrowserTimesOutOnTime) {
    // The client asks UDP 1434 up to 16 times a second apart: the time-out must cut that short.
    auto start = Clock::now();
    EXPECT_FALSE(
        Connection("127.0.0.1\\NOSUCHINSTANCE", "zelvane", "pw").TestConnection("", 2, true));
    EXPECT_LT(SecondsSince(start), 10.0);
}

TEST_F(SqlLogin, AnInstanceIsFoundThroughTheBrowser) {
    // The stub is registered in upper case, asked in lower case, and answers with server_'s port;
    // the test is skipped when the stub cannot hold UDP 1434.
    SqlBrowserStub browser("ZELVANETEST", server_.Port());
    if (!browser.Available())
        GTEST_SKIP() << "UDP port 1434 is taken on this machine";
    EXPECT_TRUE(
        Connection("127.0.0.1\\zelvanetest", "zelvane", "Pa55;word").TestConnection("", 15, true));
}

} // namespace
