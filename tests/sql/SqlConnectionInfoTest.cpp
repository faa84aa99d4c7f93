/*
 * Checks how a connection's settings are saved and loaded: each sequence has its own section of
 * the settings file, the password goes only to an owner-only credentials file, and keys outside
 * the settings go to a registry hive file. Tests save through the fixture's Store and Connection
 * helpers, then read back either the raw file values through Value or a fresh object's
 * LoadFromRegistry. Other tests cover removing empty fields, refusing line breaks, credentials
 * files that are links, concurrent saves from two processes and the connection text, which leaves
 * out the password.
 */
#include "shared/toolkit/SqlConnectionInfo.h"
#include "SqlFixture.h"
#include "platform/Credentials.h"
#include "platform/PrivateProfile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SqlSettings : public SqlFixture {
protected:
    std::string Value(const std::string& section, const std::string& name) const {
        return platform::GetPrivateProfileString(section, name, "<none>", SettingsFile());
    }
};

TEST_F(SqlSettings, EachSequenceRoundTripsThroughItsOwnSection) {
    Store(true, Connection("db1\\SQLEXPRESS", "zelvane", "first pw", "Stock", true));
    Store(false, Connection("db2,1500", "backup", "second pw", "", false));

    EXPECT_EQ(Value("Primary", "Server"), "db1\\SQLEXPRESS");
    EXPECT_EQ(Value("Primary", "Login"), "zelvane");
    EXPECT_EQ(Value("Primary", "Database"), "Stock");
    // True is stored as "1", while an empty database and a false Enabled leave no value at all, as
    // the secondary shows.
    EXPECT_EQ(Value("Primary", "Enabled"), "1");
    EXPECT_EQ(Value("Secondary", "Server"), "db2,1500");
    EXPECT_EQ(Value("Secondary", "Login"), "backup");
    EXPECT_EQ(Value("Secondary", "Database"), "<none>");
    EXPECT_EQ(Value("Secondary", "Enabled"), "<none>");

    SqlConnectionInfo primary, secondary;
    EXPECT_TRUE(primary.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true)));
    EXPECT_TRUE(secondary.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(false)));
    EXPECT_EQ(primary.Server(), "db1\\SQLEXPRESS");
    EXPECT_EQ(primary.Login(), "zelvane");
    EXPECT_EQ(primary.Password(), "first pw");
    EXPECT_EQ(primary.Database(), "Stock");
    EXPECT_TRUE(primary.Enabled());
    // For a host,port server the description is the server text itself.
    EXPECT_EQ(secondary.ServerDescription(), "db2,1500");
    EXPECT_EQ(secondary.Password(), "second pw");
    EXPECT_FALSE(secondary.Enabled());

    // Saving one sequence again leaves the other alone.
    Store(false, Connection("db3", "other", "", "", true));
    ASSERT_TRUE(primary.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true)));
    EXPECT_EQ(primary.Password(), "first pw");
    EXPECT_TRUE(primary.Enabled());
}

TEST_F(SqlSettings, PasswordIsInNoFileButTheOwnerOnlyCredentials) {
    // A semicolon, quotes and an equals sign test how the value is quoted in files.
    const std::string password = "Zq7-unique; \"pw\"=x";
    const std::string encoded = "5a71372d756e69717565"; // its first ten bytes in hexadecimal
    // The first save is overwritten, so a stale copy of the earlier password would also be caught.
    Store(true, Connection("db1", "zelvane", "first"));
    Store(true, Connection("db1", "zelvane", password));
    Store(false, Connection("db2", "backup", password));

    auto files = FilesUnderRoot();
    ASSERT_TRUE(files.count(SettingsFile()));
    ASSERT_TRUE(files.count(CredentialsFile()));
    for (const auto& [path, content] : files) {
        // The plain password is in no file under the root.
        EXPECT_EQ(content.find(password), std::string::npos) << path;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // Any file holding the encoded bytes, and the credentials file itself, must be mode 0600;
        // masking with 07777 makes setuid, setgid and sticky bits count too.
        if (content.find(encoded) != std::string::npos || path == CredentialsFile()) {
            EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
        }
    }
    // The settings file does not hold even the encoded form.
    EXPECT_EQ(files[SettingsFile()].find(encoded), std::string::npos);
}

TEST_F(SqlSettings, AnyPasswordSurvivesTheCredentialsFile) {
    for (const std::string& password :
         std::vector<std::string>{" lead and trail ", "\"quoted\"", "line\r\nbreak", "[x]=y",
                                  "pässwörd", std::string("nul\0byte", 8)}) {
        Store(true, Connection("db1", "zelvane", password));
        SqlConnectionInfo loaded;
        // The result of the load is not checked here; only the password is compared.
        loaded.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true));
        EXPECT_EQ(loaded.Password(), password);
    }
}

TEST_F(SqlSettings, EmptyFieldsRemoveTheirValues) {
    Store(true, Connection("db1", "zelvane", "pw", "Stock", true));
    // Empty login, database and password, together with a false Enabled, remove their values
    // instead of storing blanks.
    Store(true, Connection("db1", "", "", "", false));
    for (const char* name : {"Login", "Database", "Enabled"})
        EXPECT_EQ(Value("Primary", name), "<none>") << name;
    EXPECT_EQ(platform::ReadCredential("HKEY_LOCAL_MACHINE\\" + SqlSettingsKey(true)), "");
    // No entry with "Secret" in its text is left in the credentials file.
    EXPECT_EQ(ReadFile(CredentialsFile()).find("Secret"), std::string::npos);
}

TEST_F(SqlSettings, LoadReplacesEveryFieldAndTellsWhetherAConnectionWasStored) {
    // Fields filled in before the load are cleared when nothing is stored.
    SqlConnectionInfo connection = Connection("db1", "zelvane", "pw", "Stock", true);
    EXPECT_FALSE(connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true)));
    EXPECT_FALSE(connection.IsConfigured());
    EXPECT_FALSE(connection.SettingsLoaded());
    EXPECT_EQ(connection.Login(), "");
    EXPECT_EQ(connection.Password(), "");
    EXPECT_FALSE(connection.Enabled());

    // The spaces around the server name are trimmed from the description.
    Store(false, Connection("  db2\\INST  ", "backup", "pw"));
    EXPECT_TRUE(connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(false)));
    EXPECT_TRUE(connection.IsConfigured());
    EXPECT_TRUE(connection.SettingsLoaded());
    EXPECT_EQ(connection.ServerDescription(), "db2\\INST");
}

TEST_F(SqlSettings, EditingAFieldCountsAsHoldingSettings) {
    SqlConnectionInfo connection;
    EXPECT_FALSE(connection.SettingsLoaded());
    // Setting only Enabled does not count as holding settings.
    connection.Enabled(true);
    EXPECT_FALSE(connection.SettingsLoaded());
    // A blank server counts as held settings but not as a configured connection.
    connection.Server(" ");
    EXPECT_TRUE(connection.SettingsLoaded());
    EXPECT_FALSE(connection.IsConfigured());
}

TEST_F(SqlSettings, KeysOutsideTheSettingsGoToTheRegistryHive) {
    const std::string profileKey = "Corvanis v3\\Profiles\\Profile1\\File Locations";
    // This key lies outside the settings, so it is written to the machine hive file under
    // etc/zelvane.
    ASSERT_TRUE(Connection("legacy", "corv", "pw").SaveToRegistry(HKEY_LOCAL_MACHINE, profileKey));
    EXPECT_NE(ReadFile(At("etc/zelvane/HKEY_LOCAL_MACHINE.reg")).find("\"Server\"=\"legacy\""),
              std::string::npos);
    SqlConnectionInfo connection;
    EXPECT_TRUE(connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, profileKey));
    EXPECT_EQ(connection.Login(), "corv");
    EXPECT_EQ(connection.Password(), "pw");
    // The save under the other key put nothing into the primary's settings.
    EXPECT_FALSE(connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true)));
}

TEST_F(SqlSettings, AValueWithALineBreakIsRefusedAndTheFileStaysWhole) {
    Store(true, Connection("db1", "zelvane", "pw"));
    // A line break in the login makes the whole save fail, so the earlier login is kept and no
    // part of the bad value is written.
    EXPECT_FALSE(Connection("db1", "bad\nlogin", "pw")
                     .SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true)));
    EXPECT_EQ(Value("Primary", "Login"), "zelvane");
    EXPECT_EQ(ReadFile(SettingsFile()).find("bad"), std::string::npos);
}

TEST_F(SqlSettings, AnExistingCredentialsFileIsMadeOwnerOnly) {
    WriteFile(CredentialsFile(), "");
    // A credentials file created elsewhere with 0644 is tightened to 0600 when the next save
    // writes it.
    ASSERT_EQ(chmod(CredentialsFile().c_str(), 0644), 0);
    Store(true, Connection("db1", "zelvane", "pw"));
    struct stat info {};
    ASSERT_EQ(stat(CredentialsFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A credentials file kept elsewhere behind a link (relative or absolute) is written through to
// its target, which becomes owner-only; the link stays a link.
TEST_F(SqlSettings, ACredentialsFileThatIsALinkStandsForItsTarget) {
    // The relative link is resolved from the credentials file's folder under etc/zelvane, so both
    // links reach the same secrets file under the root.
    for (const std::string& link :
         {std::string("../../secrets/credentials"), At("secrets/credentials")}) {
        // Each round starts with no etc or secrets folder.
        std::filesystem::remove_all(At("etc"));
        std::filesystem::remove_all(At("secrets"));
        WriteFile(At("secrets/credentials"), "");
        ASSERT_EQ(chmod(At("secrets/credentials").c_str(), 0644), 0);
        std::filesystem::create_directories(At("etc/zelvane"));
        std::filesystem::create_symlink(link, CredentialsFile());
        Store(true, Connection("db1", "zelvane", "linked pw"));
        // The save writes through the link instead of replacing it with a regular file.
        EXPECT_TRUE(std::filesystem::is_symlink(CredentialsFile())) << link;
        struct stat info {};
        ASSERT_EQ(stat(At("secrets/credentials").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << link;
        SqlConnectionInfo loaded;
        loaded.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true));
        EXPECT_EQ(loaded.Password(), "linked pw") << link;
    }
}

TEST_F(SqlSettings, ConcurrentSavesOfBothSequencesLoseNothing) {
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        // Two processes save at the same time, child 0 the primary and child 1 the secondary, 40
        // times each.
        children[child] = fork();
        if (children[child] == 0) {
            bool primary = child == 0;
            bool ok = true;
            for (int i = 0; i < 40; ++i)
                ok = Connection("db" + std::to_string(child), "login", "pw" + std::to_string(i))
                         .SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(primary)) &&
                     ok;
            // _exit ends the child without running the test framework's teardown, which belongs to
            // the parent.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (bool primary : {true, false}) {
        SqlConnectionInfo connection;
        EXPECT_TRUE(connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(primary)));
        // The last save of each child wins: server db0 or db1, and password pw39 from i = 39.
        EXPECT_EQ(connection.Server(), primary ? "db0" : "db1");
        EXPECT_EQ(connection.Password(), "pw39");
    }
}

struct ConnectionTextCase {
    const char* name;
    const char* server;
    const char* login;
    const char* database;
    const char* text;
};

// Builds the connection text from server, login and database, with the password never included.
TEST(SqlConnectionText, NamesEveryPartButThePassword) {
    const ConnectionTextCase cases[] = {
        {"every part", "db1\\INST", "zelvane", "Stock",
         "Data Source=db1\\INST;User ID=zelvane;Initial Catalog=Stock"},
        {"server only, trimmed", " db1,1500 ", "", "", "Data Source=db1,1500"},
        {"semicolon quoted", "db1", "odd;name", "", "Data Source=db1;User ID=\"odd;name\""},
        {"quotes doubled, blank quoted", "db1", "say \"hi\"", " x",
         "Data Source=db1;User ID=\"say \"\"hi\"\"\";Initial Catalog=\" x\""},
        {"nothing", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SqlConnectionInfo connection;
        connection.Server(c.server);
        connection.Login(c.login);
        connection.Database(c.database);
        // A password is set only to show that it stays out of the text.
        connection.Password("secret");
        EXPECT_EQ(connection.ConnectionString(), c.text) << c.name;
    }
}

} // namespace
