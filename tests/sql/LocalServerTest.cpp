// A login to a server on this machine goes only to a port that root, a system account or the
// caller's own user holds, and the client is given the very address and port that were checked.
#include "SqlFixture.h"
#include "TdsTestServer.h"
#include "platform/FileStatus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnNetwork.h"

#include <fstream>
#include <sched.h>
#include <sys/mount.h>

namespace {

constexpr uid_t kSystemAccount = 2;
constexpr uid_t kBelowTheDefault = 700; // an ordinary user where login.defs says UID_MIN 500

// A mount namespace of this process's own, whose mounts never reach the machine's.
bool PrivateMountNamespace() {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Gives this process's mount namespace an /etc of its own, the machine's with the hosts file
// given: a minimal system has no /etc/hosts that a file could be bound onto.
bool OwnHostsFile(const std::string& folder, const std::string& hosts) {
    const std::string upper = folder + "/upper";
    const std::string work = folder + "/work";
    std::filesystem::create_directories(upper);
    std::filesystem::create_directories(work);
    const std::string layers = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
    if (mount("overlay", "/etc", "overlay", 0, layers.c_str()) != 0)
        return false;
    std::ofstream file("/etc/hosts", std::ios::trunc);
    file << hosts;
    return file.flush().good();
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class LocalSqlServer : public SqlFixture {
protected:
    static bool LogIn(const std::string& server, int timeoutSeconds,
                      platform::SqlLoginFailure& failure) {
        return Connection(server, "zelvane", "pw").TryConnection(timeoutSeconds, failure);
    }
};

struct OwnerCase {
    const char* name;
    uid_t owner;        // who holds the server's port
    uid_t caller;       // the user who logs in
    const char* uidMin; // what login.defs says, "" for no file
    bool sent;
};

TEST_F(LocalSqlServer, TheLoginGoesOnlyToAPortOfRootASystemAccountOrTheCallersUser) {
    const OwnerCase cases[] = {
        {"root's", 0, 0, "", true},
        {"a system account's", kSystemAccount, 0, "", true},
        {"another user's", kMember, 0, "", false},
        {"below the first ordinary uid when login.defs says none", kBelowTheDefault, 0, "", true},
        {"an ordinary user's by login.defs", kBelowTheDefault, 0, "UID_MIN\t\t\t 500\n", false},
        {"the caller's own", kOtherMember, kOtherMember, "", true},
        {"another user's, to a caller who is not root", kMember, kOtherMember, "", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(At("etc/login.defs"));
        if (*c.uidMin)
            WriteFile(At("etc/login.defs"), c.uidMin);
        TdsTestServer server("zelvane", "pw", "", TdsTestServer::Answering, {AF_INET, 0, c.owner});
        ASSERT_GT(server.Port(), 0) << c.name;
        std::string port = std::to_string(server.Port());
        bool asExpected = InChild([&] {
            platform::SqlLoginFailure failure;
            if ((c.caller != 0 && !BecomeUser(c.caller)) ||
                LogIn("127.0.0.1," + port, 15, failure) != c.sent)
                return false;
            return c.sent || (failure.untrustedServer &&
                              Contains(failure.reason, "port " + port + " of 127.0.0.1") &&
                              Contains(failure.reason, "user " + platform::UserName(c.owner)));
        });
        EXPECT_TRUE(asExpected) << c.name;
        EXPECT_EQ(server.Logins().size(), c.sent ? 1u : 0u) << c.name;
        EXPECT_EQ(server.Connections(), c.sent ? 1u : 0u) << c.name;
    }
}

// The other ways of naming a loopback listener are checked as well: the unspecified address, which
// a connection takes to loopback, and an IPv4-mapped IPv6 address.
TEST_F(LocalSqlServer, EveryNameOfALoopbackListenerIsChecked) {
    TdsTestServer foreign("zelvane", "pw", "", TdsTestServer::Answering, {AF_INET, 0, kMember});
    std::string port = std::to_string(foreign.Port());
    for (const char* host : {"0.0.0.0", "::ffff:127.0.0.1"}) {
        platform::SqlLoginFailure failure;
        EXPECT_FALSE(LogIn(std::string(host) + "," + port, 15, failure)) << host;
        EXPECT_TRUE(failure.untrustedServer) << host << ": " << failure.reason;
    }
    EXPECT_EQ(foreign.Connections(), 0u);
}

// "localhost" names both loopback addresses; the login reaches the trusted listener, whichever
// family it is on, and never the other user's listener at the same port of the other family.
TEST_F(LocalSqlServer, LocalhostReachesOnlyTheTrustedListenerOfEitherFamily) {
    for (int trustedFamily : {AF_INET, AF_INET6}) {
        int foreignFamily = trustedFamily == AF_INET ? AF_INET6 : AF_INET;
        bool reachedOnlyTheTrusted = InChild([&] {
            OwnNetwork network;
            if (!network.Made() || !PrivateMountNamespace() ||
                !OwnHostsFile(At("etc-" + std::to_string(trustedFamily)),
                              "::1 localhost\n127.0.0.1 localhost\n"))
                return false;
            TdsTestServer trusted("zelvane", "pw", "", TdsTestServer::Answering,
                                  {trustedFamily, 0, 0});
            TdsTestServer foreign("zelvane", "pw", "", TdsTestServer::Answering,
                                  {foreignFamily, trusted.Port(), kMember});
            platform::SqlLoginFailure failure;
            return trusted.Port() > 0 && foreign.Port() == trusted.Port() &&
                   LogIn("localhost," + std::to_string(trusted.Port()), 15, failure) &&
                   trusted.Logins().size() == 1 && foreign.Connections() == 0;
        });
        EXPECT_TRUE(reachedOnlyTheTrusted) << (trustedFamily == AF_INET ? "IPv4" : "IPv6");
    }
}

// What the environment names for the client's host and port does not take the place of the
// checked address and port.
TEST_F(LocalSqlServer, TheClientGetsTheCheckedPortWhateverTheEnvironmentNames) {
    TdsTestServer trusted("zelvane", "pw");
    TdsTestServer foreign("zelvane", "pw", "", TdsTestServer::Answering, {AF_INET, 0, kMember});
    setenv("TDSHOST", "127.0.0.1", 1);
    setenv("TDSPORT", std::to_string(foreign.Port()).c_str(), 1);
    platform::SqlLoginFailure failure;
    bool accepted = LogIn("127.0.0.1," + std::to_string(trusted.Port()), 15, failure);
    unsetenv("TDSHOST");
    unsetenv("TDSPORT");
    EXPECT_TRUE(accepted) << failure.reason;
    EXPECT_EQ(trusted.Logins().size(), 1u);
    EXPECT_EQ(foreign.Connections(), 0u);
}

struct BrowserCase {
    const char* name;
    uid_t owner; // of the socket the answer comes from
    SqlBrowserStub::Answering answering;
    bool toTheServer; // the answer names the real server (else another user's)
    bool untrusted;   // the failure says that another user answered
};

// The instance's port counts only from an answer of a trusted socket at the server's own address
// and port 1434; an answer from another user's socket, on that port or elsewhere, sends no login.
TEST_F(LocalSqlServer, AnInstancePortCountsOnlyFromATrustedBrowser) {
    const BrowserCase cases[] = {
        {"root's browser", 0, SqlBrowserStub::FromItsPort, true, false},
        {"another user's socket on the browser's port", kMember, SqlBrowserStub::FromItsPort, false,
         true},
        {"another user's socket elsewhere", kMember, SqlBrowserStub::FromElsewhere, false, false},
    };
    OwnNetwork network; // port 1434 of a loopback of the test's own
    if (!network.Made())
        GTEST_SKIP() << "needs root";
    TdsTestServer real("zelvane", "pw");
    TdsTestServer foreign("zelvane", "pw", "", TdsTestServer::Answering, {AF_INET, 0, kMember});
    for (const auto& c : cases) {
        size_t realLogins = real.Logins().size();
        SqlBrowserStub browser("ZELVANETEST", c.toTheServer ? real.Port() : foreign.Port(), c.owner,
                               c.answering);
        ASSERT_TRUE(browser.Available()) << c.name;
        platform::SqlLoginFailure failure;
        EXPECT_EQ(LogIn("127.0.0.1\\ZELVANETEST", 4, failure), c.toTheServer) << c.name;
        EXPECT_EQ(real.Logins().size() - realLogins, c.toTheServer ? 1u : 0u) << c.name;
        EXPECT_EQ(foreign.Connections(), 0u) << c.name;
        EXPECT_EQ(failure.untrustedServer, c.untrusted) << c.name;
        EXPECT_TRUE(!c.untrusted || Contains(failure.reason, "user " + platform::UserName(kMember)))
            << failure.reason;
    }
}

} // namespace
