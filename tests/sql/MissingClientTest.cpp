// The SQL Server client library cannot be loaded. Kept in a program of its own, since the
// library stays loaded for the rest of a process once it has been.
#include "SqlFixture.h"
#include "TdsTestServer.h"
#include "platform/FreeTds.h"
#include "runner/TestSQLServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <chrono>
#include <thread>

namespace {

const char* const kQuestion = "You need to install the Microsoft SQL Server Native Client 2012\n"
                              "\n"
                              "Would you like to be taken to the website to download this now?";

class MissingClient : public SqlFixture {
protected:
    void SetUp() override {
        SqlFixture::SetUp();
        setenv("ZELVANE_SQL_CLIENT_LIBRARY", "libzelvane-no-such-client.so.0", 1);
        Store(true, Connection(LocalServer(server_.Port()), "zelvane", "pw"));
    }
    void TearDown() override {
        unsetenv("ZELVANE_SQL_CLIENT_LIBRARY");
        SqlFixture::TearDown();
    }

    // A download page that is a program of ours: "opening" it starts it, and it leaves a mark.
    std::string MarkingPage() const {
        return Script("opener.sh", "touch '" + At("opened") + "'\n");
    }

    TdsTestServer server_{"zelvane", "pw"};
    MessageBoxRecorder boxes_{platform::MessageAnswer::No};
    std::string note_;
};

TEST_F(MissingClient, EveryAttemptAsksOnceAndNeverLogsIn) {
    EXPECT_FALSE(platform::SqlClientAvailable());
    EXPECT_FALSE(TestSQLServer(true, note_));
    EXPECT_FALSE(TestSQLServer(true, note_));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].text, kQuestion);
    EXPECT_EQ(boxes_.shown[0].icon, platform::MessageIcon::Question);
    EXPECT_EQ(boxes_.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(server_.Logins().empty());
    EXPECT_EQ(note_, "No SQL Server login can be tried: FreeTDS's library (package libsybdb5) "
                     "cannot be loaded");
}

TEST_F(MissingClient, AsksEvenWithoutAStoredConnection) {
    EXPECT_FALSE(TestSQLServer(false, note_));
    EXPECT_EQ(boxes_.shown.size(), 1u);
}

TEST_F(MissingClient, YesOpensTheDownloadPageOfTheSettings) {
    RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, "SqlClientDownloadPage", MarkingPage(), "");
    boxes_.answer = platform::MessageAnswer::Yes;
    EXPECT_FALSE(TestSQLServer(true, note_));
    EXPECT_TRUE(WaitUntil([this] { return std::filesystem::exists(At("opened")); }));
}

// Root opens no page that other users could have chosen: it says why instead.
TEST_F(MissingClient, AsRootYesOpensNoPageThatOthersCanChange) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, "SqlClientDownloadPage", MarkingPage(), "");
    std::string folder = At("var/lib/Orvanta/Zelvane v1");
    ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
    boxes_.answer = platform::MessageAnswer::Yes;
    EXPECT_FALSE(TestSQLServer(true, note_));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].text, "The programs that \"" + folder +
                                        "/Settings.ini\" names are not started: Zelvane runs as "
                                        "root, and other users can change that file (the folder "
                                        "\"" +
                                        folder +
                                        "\" is writable by the group root); an administrator "
                                        "locks the configuration with \"sudo zelvane-access "
                                        "lock\"");
    EXPECT_FALSE(std::filesystem::exists(At("opened")));
}

// Root starts no page that is a program another user owns, from a configuration that only root
// may change (a member named it while the configuration was shared): it says why instead.
TEST_F(MissingClient, AsRootYesStartsNoPageProgramOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    std::string page = MarkingPage();
    ASSERT_EQ(chown(page.c_str(), 65534, 65534), 0);
    RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, "SqlClientDownloadPage", page, "");
    boxes_.answer = platform::MessageAnswer::Yes;
    EXPECT_FALSE(TestSQLServer(true, note_));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_TRUE(boxes_.shown[1].text.starts_with("The program \"" + page +
                                                 "\" (owner nobody) is not started as root: "
                                                 "the file \"" +
                                                 page + "\" belongs to the user nobody"))
        << boxes_.shown[1].text;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(std::filesystem::exists(At("opened")));
}

TEST_F(MissingClient, NoOpensNothing) {
    RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, "SqlClientDownloadPage", MarkingPage(), "");
    EXPECT_FALSE(TestSQLServer(true, note_));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(std::filesystem::exists(At("opened")));
}

TEST_F(MissingClient, TheConnectionTestSaysWhy) {
    SqlConnectionInfo connection = Connection(LocalServer(server_.Port()), "zelvane", "pw");
    EXPECT_FALSE(connection.TestConnection("", 15, false));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.find("cannot be loaded"), std::string::npos);
}

TEST_F(MissingClient, AClientInstalledLaterIsPickedUp) {
    // In a fresh process of its own (the test runs again there, its server and root included),
    // since the client stays loaded once it has been. That process removes its root itself: it
    // ends without running the fixture's end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool missing = !TestSQLServer(true, note_);
            setenv("ZELVANE_SQL_CLIENT_LIBRARY", "libsybdb.so.5", 1);
            bool pickedUp = missing && TestSQLServer(true, note_) && boxes_.shown.size() == 1;
            std::filesystem::remove_all(root_.Path());
            _exit(pickedUp ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
