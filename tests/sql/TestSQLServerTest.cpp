/*
 * Checks TestSQLServer against a local TDS test server whose only account is zelvane with
 * Primary-Pa55. Each test stores the primary (true) or backup (false) connection and runs the
 * check. It then inspects the logins the server recorded, the message boxes shown and the files
 * under the test root.
 */
#include "runner/TestSQLServer.h"
#include "SqlFixture.h"
#include "TdsTestServer.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "tests/support/MessageBoxRecorder.h"

namespace {

class SqlServerTest : public SqlFixture {
protected:
    TdsTestServer server_{"zelvane", "Primary-Pa55"};
    // Every box would be answered No, and the tests expect none at all, so any question asked
    // shows up in shown.
    MessageBoxRecorder boxes_{platform::MessageAnswer::No};
    std::string note_;
};

TEST_F(SqlServerTest, EachSequenceTestsItsOwnStoredConnection) {
    Store(true, Connection(LocalServer(server_.Port()), "zelvane", "Primary-Pa55"));
    Store(false, Connection(LocalServer(server_.Port()), "backup", "Backup-Pa55"));
    EXPECT_TRUE(TestSQLServer(true, note_));
    EXPECT_FALSE(TestSQLServer(false, note_));
    auto logins = server_.Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].user, "zelvane");
    EXPECT_EQ(logins[1].user, "backup");
    EXPECT_EQ(logins[1].password, "Backup-Pa55");
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(SqlServerTest, EveryAttemptReadsTheStoredConnectionAnew) {
    Store(true, Connection(LocalServer(server_.Port()), "zelvane", "Old-Pa55"));
    // Old-Pa55 does not match the server's account, so the login fails and the next attempt must
    // read the second Store.
    EXPECT_FALSE(TestSQLServer(true, note_));
    Store(true, Connection(LocalServer(server_.Port()), "zelvane", "Primary-Pa55"));
    EXPECT_TRUE(TestSQLServer(true, note_));
}

TEST_F(SqlServerTest, NoStoredConnectionFailsWithoutAQuestion) {
    EXPECT_FALSE(TestSQLServer(true, note_));
    EXPECT_TRUE(server_.Logins().empty());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(SqlServerTest, NeitherLogNorTraceNorSettingsHoldThePassword) {
    // Level 10 and a folder inside the root make the trace write there, so the scan below covers
    // it.
    CoreTools::SetDebugLevel(10);
    CoreTools::SetDebugPath(At("trace/"));
    WriteDebugLog("trace opened", 10, IndentNone);
    Store(true, Connection(LocalServer(server_.Port()), "zelvane", "Primary-Pa55"));
    Store(false, Connection(LocalServer(server_.Port()), "zelvane", "Primary-Pa55-Not"));
    EXPECT_TRUE(TestSQLServer(true, note_));
    EXPECT_FALSE(TestSQLServer(false, note_));
    // Searching for Primary-Pa55 also matches Primary-Pa55-Not, so both stored passwords are
    // checked in every file.
    for (const auto& [path, content] : FilesUnderRoot())
        EXPECT_EQ(content.find("Primary-Pa55"), std::string::npos) << path;
}

} // namespace
