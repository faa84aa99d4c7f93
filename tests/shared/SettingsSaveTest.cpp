// A save of many settings as the Tests and Actions dialog makes it (one update: the sequence's
// actions, a test's data and the SQL Server connection with its password), killed at many
// points: the configuration found afterwards is always the old one or the new one, never a mix.
// And the update's parts: actions as records, nothing stored before the commit, and a failed
// commit that names the file and changes nothing.
#include "platform/Credentials.h"
#include "shared/CSettings.h"
#include "shared/modZelvane.h"
#include "shared/toolkit/SqlConnectionInfo.h"
#include "tests/support/RootFixture.h"

#include <chrono>
#include <csignal>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

constexpr int kKills = 200;

struct Configuration {
    std::string seconds;
    std::vector<std::string> actions;
    std::string server;
    std::string login;
    std::string password;
};

std::vector<ActionRecord> Actions(int first, int last) {
    std::vector<ActionRecord> actions;
    for (int n = first; n <= last; ++n) {
        ActionRecord& action = actions.emplace_back();
        action.Name = "A" + std::to_string(n);
        action.Data = "/opt/a" + std::to_string(n);
        action.CommandLine = "--run " + std::to_string(n);
        action.WaitFor = n % 2 == 0;
    }
    return actions;
}

// One save of the whole configuration, in one update.
void Save(const std::string& seconds, const std::vector<ActionRecord>& actions,
          const std::string& server, const std::string& login, const std::string& password) {
    CSettings settings;
    RegUpdate& update = settings.BeginUpdate();
    settings.TestEnabled(true, TestWait, true);
    settings.TestData(true, TestWait, seconds);
    SqlConnectionInfo connection;
    connection.Server(server);
    connection.Login(login);
    connection.Password(password);
    connection.Enabled(true);
    connection.SaveToRegistry(update, HKEY_LOCAL_MACHINE, SqlSettingsKey(true));
    settings.SequenceActions(true, actions);
    SaveFailure failure;
    settings.CommitUpdate(failure);
}

Configuration Read() {
    CSettings settings;
    Configuration found;
    found.seconds = settings.TestData(true, TestWait);
    for (const ActionRecord& action : settings.SequenceActions(true, settings.ActionCount(true)))
        found.actions.push_back(action.Name);
    SqlConnectionInfo connection;
    connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true));
    found.server = connection.Server();
    found.login = connection.Login();
    found.password = connection.Password();
    return found;
}

bool SameSettings(const Configuration& a, const Configuration& b) {
    return a.seconds == b.seconds && a.actions == b.actions && a.server == b.server &&
           a.login == b.login;
}

class SettingsSave : public RootFixture {
protected:
    static std::vector<std::string> Names(const std::vector<ActionRecord>& actions) {
        std::vector<std::string> names;
        for (const ActionRecord& action : actions)
            names.push_back(action.Name);
        return names;
    }
    std::string Credentials() const { return At("etc/zelvane/credentials"); }
};

// The user deletes the first ten of twenty actions and changes the seconds, the server, the
// login and the password; the saving process is killed at points spread over the save.
TEST_F(SettingsSave, AKilledSaveLeavesTheOldOrTheNewConfigurationNeverAMix) {
    const Configuration before{"10", Names(Actions(1, 20)), "old-server", "old-login", "old-pw"};
    const Configuration after{"20", Names(Actions(11, 20)), "new-server", "new-login", "new-pw"};
    Save(before.seconds, Actions(1, 20), before.server, before.login, before.password);
    ASSERT_EQ(Read().actions, before.actions);
    const std::string oldSettings = ReadFile(SettingsFile());
    const std::string oldCredentials = ReadFile(Credentials());

    auto saveInChild = [&] {
        pid_t pid = fork();
        if (pid == 0) {
            Save(after.seconds, Actions(11, 20), after.server, after.login, after.password);
            _exit(0);
        }
        return pid;
    };
    auto start = std::chrono::steady_clock::now();
    waitpid(saveInChild(), nullptr, 0);
    auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(Read().actions, after.actions);

    int olds = 0, news = 0, torn = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        WriteFile(SettingsFile(), oldSettings);
        WriteFile(Credentials(), oldCredentials);
        pid_t pid = saveInChild();
        std::this_thread::sleep_for(whole * attempt / kKills * 3 / 2);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        Configuration found = Read();
        // The password goes first: with the old settings it may be new, never the reverse.
        if (SameSettings(found, before))
            ++olds;
        else if (SameSettings(found, after) && found.password == after.password)
            ++news;
        else
            ++torn;
    }
    EXPECT_EQ(torn, 0) << olds << " old, " << news << " new";
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

TEST_F(SettingsSave, AnUpdateStoresNothingBeforeItsCommit) {
    CSettings settings;
    settings.BeginUpdate();
    settings.AlternateSequenceDelay(45);
    settings.SequenceActions(false, Actions(1, 2));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_EQ(settings.AlternateSequenceDelay(), 30);
    SaveFailure failure;
    ASSERT_TRUE(settings.CommitUpdate(failure));
    EXPECT_EQ(settings.AlternateSequenceDelay(), 45);
    std::vector<ActionRecord> read = settings.SequenceActions(false, 2);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Name, "A2");
    EXPECT_EQ(read[1].Data, "/opt/a2");
    EXPECT_EQ(read[1].CommandLine, "--run 2");
    EXPECT_TRUE(read[1].WaitFor);
    EXPECT_FALSE(read[1].IsPrimary);
    // After the commit, a set is stored at once again.
    settings.AlternateSequenceDelay(50);
    EXPECT_EQ(CSettings().AlternateSequenceDelay(), 50);
}

// A settings file that cannot be written: the failure names it and says why, and nothing of
// the update is stored there (the passwords, written first, may be).
TEST_F(SettingsSave, AFailedCommitNamesTheFileAndStoresNothingOfIt) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string file;
        std::string reason;
    };
    const std::string folder = At("var/lib/Orvanta/Zelvane v1");
    for (const Case& c : {
             Case{"a folder where the file should be",
                  [&] { std::filesystem::create_directories(SettingsFile()); }, SettingsFile(),
                  "not a regular file"},
             Case{"a credentials file that is a folder",
                  [&] { std::filesystem::create_directories(Credentials()); }, Credentials(),
                  "Is a directory"},
         }) {
        std::filesystem::remove_all(At("var"));
        std::filesystem::remove_all(At("etc"));
        CSettings settings;
        c.spoil();
        RegUpdate& update = settings.BeginUpdate();
        settings.SequenceActions(true, Actions(1, 3));
        update.SetCredential("Somewhere", "secret");
        SaveFailure failure;
        EXPECT_FALSE(settings.CommitUpdate(failure)) << c.name;
        EXPECT_EQ(failure.file, c.file) << c.name;
        EXPECT_EQ(failure.reason, c.reason) << c.name;
        EXPECT_EQ(settings.ActionCount(true), 0) << c.name;
    }
}

} // namespace
