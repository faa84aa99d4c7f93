// A save of many settings as the Tests and Actions dialog makes it (one update: the sequence's
// actions, a test's data and the SQL Server connection with its password), killed at many
// points: the configuration found afterwards is always the old one or the new one, never a mix.
// And the update's parts: actions as records, nothing stored before the commit, and a failed
// commit that names the file and changes nothing.
#include "platform/Credentials.h"
#include "platform/Locations.h"
#include "platform/RegistryHive.h"
#include "shared/CSettings.h"
#include "shared/modZelvane.h"
#include "shared/toolkit/SqlConnectionInfo.h"
#include "tests/support/RootFixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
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

// A file of the save that cannot be written: the failure names it and says why, and nothing of
// the save remains: the passwords, written first, are put back.
TEST_F(SettingsSave, AFailedCommitNamesTheFileAndLeavesNothingOfTheSave) {
    struct Case {
        const char* name;
        std::string file; // made a folder
        bool oldPassword;
    };
    for (const Case& c : {
             Case{"a folder where the settings file should be", SettingsFile(), false},
             Case{"the same, with a password stored before", SettingsFile(), true},
             Case{"a credentials file that is a folder", Credentials(), false},
         }) {
        std::filesystem::remove_all(At("var"));
        std::filesystem::remove_all(At("etc"));
        CSettings settings;
        if (c.oldPassword) {
            ASSERT_TRUE(platform::WriteCredential("Somewhere", "old")) << c.name;
        }
        const std::string credentials = ReadFile(Credentials());
        std::filesystem::create_directories(c.file);
        RegUpdate& update = settings.BeginUpdate();
        settings.SequenceActions(true, Actions(1, 3));
        update.SetCredential("Somewhere", "secret");
        SaveFailure failure;
        EXPECT_FALSE(settings.CommitUpdate(failure)) << c.name;
        EXPECT_EQ(failure.file, c.file) << c.name;
        EXPECT_EQ(failure.reason, "not a regular file") << c.name;
        EXPECT_EQ(settings.ActionCount(true), 0) << c.name;
        EXPECT_EQ(platform::ReadCredential("Somewhere"), c.oldPassword ? "old" : "") << c.name;
        if (c.file != Credentials()) {
            EXPECT_EQ(std::filesystem::exists(Credentials()), c.oldPassword) << c.name;
            EXPECT_EQ(ReadFile(Credentials()), credentials) << c.name;
        }
    }
}

// The dialog's save as a member makes it: the connections loaded and stored again as they are,
// the seconds changed.
bool SaveSecondsAsMember(const std::string& seconds) {
    return InChild([&] {
        if (!BecomeUser(kMember, {kTestGroup}))
            return false;
        CSettings settings;
        RegUpdate& update = settings.BeginUpdate();
        settings.TestData(true, TestWait, seconds);
        for (bool primary : {true, false}) {
            SqlConnectionInfo connection;
            connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(primary));
            connection.SaveToRegistry(update, HKEY_LOCAL_MACHINE, SqlSettingsKey(primary));
        }
        SaveFailure failure;
        return settings.CommitUpdate(failure);
    });
}

// A save that changes no password leaves the credentials file alone. A member may change the
// settings (their folder shared) but not the passwords (theirs locked), as root set them.
TEST_F(SettingsSave, ASaveThatChangesNoPasswordLeavesTheCredentialsFileAlone) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    for (bool connection : {false, true}) {
        std::filesystem::remove_all(At("var"));
        std::filesystem::remove_all(At("etc"));
        MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"));
        MachineWideFolder(At("etc/zelvane"));
        if (connection)
            Save("10", Actions(1, 2), "server", "login", "password");
        else
            ASSERT_TRUE(platform::WriteCredential("Elsewhere", "password"));
        MachineWideFolder(At("etc/zelvane"), 02755);
        struct stat before {};
        ASSERT_EQ(stat(Credentials().c_str(), &before), 0);
        const std::string text = ReadFile(Credentials());

        EXPECT_TRUE(SaveSecondsAsMember("20")) << connection;
        EXPECT_EQ(Read().seconds, "20") << connection;
        EXPECT_EQ(Read().password, connection ? "password" : "") << connection;
        struct stat after {};
        ASSERT_EQ(stat(Credentials().c_str(), &after), 0);
        EXPECT_EQ(ReadFile(Credentials()), text) << connection;
        EXPECT_EQ(after.st_ino, before.st_ino) << connection;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << connection;
    }
}

// Another user's link at the place of a file of the configuration is not followed by root's
// writes, whether it points at a file of root's or at a missing one: the save fails, naming the
// file, and nothing is changed or made there.
TEST_F(SettingsSave, RootDoesNotWriteThroughAMembersLink) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    // A write of the file: the file that failed and why ("" when written).
    using Write = std::function<std::string(std::string & failedFile)>;
    Write save = [](std::string& failedFile) {
        CSettings settings;
        RegUpdate& update = settings.BeginUpdate();
        settings.AlternateSequenceDelay(45);
        update.SetCredential("Somewhere", "secret");
        SaveFailure failure;
        settings.CommitUpdate(failure);
        failedFile = failure.file;
        return failure.reason;
    };
    Write hive = [](std::string& failedFile) -> std::string {
        failedFile = platform::LocalMachineHivePath();
        platform::RegistryValue value{true, 10, ""};
        return platform::WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "DebugMode",
                                            value)
                   ? ""
                   : "not written";
    };
    struct Case {
        const char* name;
        std::string file;
        Write write;
        std::string reason;
    };
    const std::string refused = "a link that another user made";
    const std::string rootsFile = At("root's/file");
    const std::string missing = At("root's/missing");
    for (const Case& c :
         {Case{"the settings file", SettingsFile(), save, refused},
          Case{"the credentials file", Credentials(), save, refused},
          Case{"the machine hive", platform::LocalMachineHivePath(), hive, "not written"}}) {
        for (const std::string& target : {rootsFile, missing}) {
            std::filesystem::remove_all(At("var"));
            std::filesystem::remove_all(At("etc"));
            MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"));
            MachineWideFolder(At("etc/zelvane"));
            WriteFile(rootsFile, "root's own\n");
            ASSERT_EQ(chmod(rootsFile.c_str(), 0600), 0);
            ASSERT_TRUE(PlantLink(target, c.file, kOtherMember)) << c.name;
            std::string failedFile;

            EXPECT_EQ(c.write(failedFile), c.reason) << c.name << ", " << target;
            EXPECT_EQ(failedFile, c.file) << c.name << ", " << target;
            struct stat info {};
            ASSERT_EQ(stat(rootsFile.c_str(), &info), 0);
            EXPECT_EQ(ReadFile(rootsFile), "root's own\n") << c.name << ", " << target;
            EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name << ", " << target;
            EXPECT_EQ(info.st_uid, 0u) << c.name << ", " << target;
            EXPECT_FALSE(std::filesystem::exists(missing)) << c.name << ", " << target;
            EXPECT_TRUE(std::filesystem::is_symlink(c.file)) << c.name << ", " << target;
        }
    }
}

// What a member leaves at the places where writers once locked and wrote their companions, or at
// a temporary file's name, neither blocks another member's save nor is written through.
TEST_F(SettingsSave, WhatAMemberLeavesBesideTheFilesDoesNotBlockASave) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two members";
    const std::string folder = At("var/lib/Orvanta/Zelvane v1/");
    const std::string rootsFile = At("root's/file");
    const std::string missing = At("root's/missing");
    MachineWideFolder(folder);
    MachineWideFolder(At("etc/zelvane"));
    Save("10", Actions(1, 2), "server", "login", "old password");
    WriteFile(rootsFile, "root's own\n");
    ASSERT_EQ(chmod(rootsFile.c_str(), 0600), 0);
    ASSERT_TRUE(PlantLink(rootsFile, folder + ".Settings.ini.lock", kOtherMember));
    ASSERT_TRUE(PlantLink(missing, folder + ".Settings.ini.Ab12Cd", kOtherMember));
    ASSERT_TRUE(PlantLink(rootsFile, At("etc/zelvane/.credentials.swap"), kOtherMember));
    ASSERT_TRUE(InChild([&] {
        return BecomeUser(kOtherMember, {kTestGroup}) &&
               mkdir((folder + ".Settings.ini.swap").c_str(), 0700) == 0 &&
               mkdir((folder + ".Settings.ini.swap/inside").c_str(), 0700) == 0 &&
               creat(At("etc/zelvane/.credentials.lock").c_str(), 0600) >= 0;
    }));

    EXPECT_TRUE(InChild([] {
        if (!BecomeUser(kMember, {kTestGroup}))
            return false;
        Save("20", Actions(1, 3), "server", "login", "new password");
        return true;
    }));
    EXPECT_EQ(Read().seconds, "20");
    EXPECT_EQ(Read().password, "new password");
    EXPECT_EQ(ReadFile(rootsFile), "root's own\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
