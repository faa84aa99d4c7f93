// The credentials file's mode: owner-only in a user's own configuration, readable by the folder's
// group as well in the machine-wide one (a set-group-ID folder), and a member of that group
// replacing the administrator's file.
#include "platform/Credentials.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace {

const char* const kName = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Zelvane v1\\Primary";

class Credentials : public RootFixture {
protected:
    std::string Folder() const { return At("etc/zelvane"); }
    std::string File() const { return platform::CredentialsFilePath(); }
    struct stat Status() const {
        struct stat info {};
        stat(File().c_str(), &info);
        return info;
    }
};

TEST_F(Credentials, TheFolderDecidesWhetherItsGroupMayRead) {
    struct {
        const char* name;
        mode_t folderMode;
        int existingMode; // -1: no file yet
        mode_t expected;
    } cases[] = {
        {"new, own folder", 0755, -1, 0600},
        {"readable by all, own folder", 0755, 0644, 0600},
        {"new, set-group-ID folder", 02755, -1, 0640},
        {"readable by all, set-group-ID folder", 02775, 0644, 0640},
        {"owner only, set-group-ID folder", 02750, 0600, 0640},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        ASSERT_EQ(chmod(Folder().c_str(), c.folderMode), 0) << c.name;
        if (c.existingMode >= 0) {
            WriteFile(File(), "");
            ASSERT_EQ(chmod(File().c_str(), static_cast<mode_t>(c.existingMode)), 0) << c.name;
        }
        ASSERT_TRUE(platform::WriteCredential(kName, "pw")) << c.name;
        EXPECT_EQ(Status().st_mode & 07777, c.expected) << c.name;
        EXPECT_EQ(platform::ReadCredential(kName), "pw") << c.name;
    }
}

// The shared machine-wide set-up: the administrator's file (root, group zelvane, 0640) in the
// group's folder, changed by a member of the group through the dialogs.
TEST_F(Credentials, AMemberOfTheGroupReplacesTheAdministratorsFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    const gid_t group = kTestGroup;
    std::filesystem::permissions(root_.Path(), std::filesystem::perms::all);
    std::filesystem::create_directories(Folder());
    ASSERT_EQ(chown(Folder().c_str(), 0, group), 0);
    ASSERT_EQ(chmod(Folder().c_str(), 02770), 0);
    ASSERT_TRUE(platform::WriteCredential(kName, "old secret"));
    ASSERT_EQ(Status().st_gid, group);

    EXPECT_TRUE(InChild([] {
        return BecomeNobody({group}) && platform::ReadCredential(kName) == "old secret" &&
               platform::WriteCredential(kName, "new secret");
    }));
    EXPECT_FALSE(InChild([] { return BecomeNobody() && platform::WriteCredential(kName, "x"); }));

    EXPECT_EQ(platform::ReadCredential(kName), "new secret");
    EXPECT_EQ(Status().st_mode & 07777, 0640u);
    EXPECT_EQ(Status().st_gid, group);
    // No copy of the old secret stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);
}

// In the shared set-up a member puts the credentials file in place with a group of her choice
// (her own, whose members need not be the folder's group): whoever saves next, root or a member
// who is in that group too, gives the new file the folder's group, so that nobody outside the
// folder's group reads the secret.
TEST_F(Credentials, ASavedSecretTakesTheFoldersGroupNeverTheOldFiles) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as members";
    const gid_t hers = kOtherMember; // her own group
    constexpr uid_t kOutsider = 65532;
    for (uid_t writer : {uid_t{0}, kMember}) {
        std::filesystem::remove_all(Folder());
        MachineWideFolder(Folder());
        ASSERT_TRUE(InChild([&] {
            int fd = -1;
            return BecomeUser(kOtherMember, {kTestGroup}) &&
                   (fd = open(File().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640)) >= 0 &&
                   fchown(fd, static_cast<uid_t>(-1), hers) == 0 && fchmod(fd, 0640) == 0;
        })) << writer;

        EXPECT_TRUE(InChild([&] {
            return (writer == 0 || BecomeUser(writer, {kTestGroup, hers})) &&
                   platform::WriteCredential(kName, "pw");
        })) << writer;
        EXPECT_EQ(Status().st_gid, kTestGroup) << writer;
        EXPECT_EQ(Status().st_mode & 07777, 0640u) << writer;
        EXPECT_TRUE(InChild([&] {
            return BecomeUser(kOutsider, {hers}) && open(File().c_str(), O_RDONLY) < 0;
        })) << writer;
    }
}

// A user outside the group watches the machine-wide folder and opens every file the moment it
// appears: none of the saves' temporary files (nor their locks) lets it in, since each is made
// with its final mode or tighter before the secret is written into it.
TEST_F(Credentials, NobodyOutsideTheGroupOpensATemporaryFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    constexpr int kSaves = 300;
    MachineWideFolder(Folder());
    int stop[2];
    int ready[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(ready), 0);
    pid_t watcher = fork();
    if (watcher == 0) {
        close(stop[1]);
        close(ready[0]);
        alarm(120);
        int events = inotify_init1(IN_CLOEXEC);
        if (!BecomeNobody() || inotify_add_watch(events, Folder().c_str(), IN_CREATE) < 0)
            _exit(2);
        (void)!write(ready[1], "1", 1);
        int opened = 0;
        for (;;) {
            pollfd waiting[] = {{events, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(waiting, 2, -1) < 0 || waiting[1].revents != 0)
                _exit(opened == 0 ? 0 : 1);
            alignas(inotify_event) char buffer[4096];
            ssize_t size = read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                int fd = openat(AT_FDCWD, (Folder() + "/" + event->name).c_str(), O_RDONLY);
                if (fd >= 0) {
                    ++opened;
                    close(fd);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    close(stop[0]);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    for (int save = 0; save < kSaves; ++save)
        ASSERT_TRUE(platform::WriteCredential(kName, "secret " + std::to_string(save)));
    close(stop[1]);
    int status = 0;
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    close(ready[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the watcher opened a file";
    EXPECT_EQ(Status().st_mode & 07777, 0640u);
}

} // namespace
