#include "platform/FileStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::ReadResult;
using platform::ReadSharedFile;
using platform::UpdateFile;

namespace {

class FileStore : public RootFixture {
protected:
    std::string File() const { return At("conf/test.ini"); }
    std::string Companion(const std::string& suffix) const { return At("conf/.test.ini" + suffix); }

    // Appends a line to the file through the store.
    bool Append(const std::string& path, const std::string& line) {
        return UpdateFile(path, [&](std::string& text) {
            text += line + "\n";
            return true;
        });
    }
    std::string Read(const std::string& path) {
        std::string text;
        return ReadSharedFile(path, text) == ReadResult::Ok ? text : "<unread>";
    }
};

TEST_F(FileStore, WritesGoThroughLinksToTheirTargets) {
    struct {
        const char* name;
        const char* link; // the target as the link holds it
        const char* target;
        bool targetExists;
    } cases[] = {
        {"relative link", "../dotfiles/test.ini", "dotfiles/test.ini", true},
        {"link to a link", "../dotfiles/next.ini", "dotfiles/test.ini", true},
        {"link to a missing file", "../dotfiles/new.ini", "dotfiles/new.ini", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(At("conf"));
        std::filesystem::remove_all(At("dotfiles"));
        std::filesystem::create_directories(At("conf"));
        if (c.targetExists)
            WriteFile(At(c.target), "kept\n");
        else
            std::filesystem::create_directories(At("dotfiles"));
        std::filesystem::create_symlink("test.ini", At("dotfiles/next.ini"));
        std::filesystem::create_symlink(c.link, File());

        ASSERT_TRUE(Append(File(), "first")) << c.name;
        ASSERT_TRUE(Append(File(), "second")) << c.name;
        std::string expected = std::string(c.targetExists ? "kept\n" : "") + "first\nsecond\n";
        EXPECT_EQ(ReadFile(At(c.target)), expected) << c.name;
        EXPECT_EQ(Read(File()), expected) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(File())) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Companion(".swap"))) << c.name;
    }
}

TEST_F(FileStore, ASwapFileThatIsNotARegularFileIsReplaced) {
    WriteFile(File(), "old\n");
    WriteFile(At("elsewhere"), "untouched");
    std::filesystem::create_symlink(At("elsewhere"), Companion(".swap"));
    ASSERT_TRUE(Append(File(), "new"));
    EXPECT_EQ(ReadFile(File()), "old\nnew\n");
    EXPECT_EQ(ReadFile(At("elsewhere")), "untouched");
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(Companion(".swap"))));
}

TEST_F(FileStore, OnlyRegularFilesOfAtMostOneMebibyteAreRead) {
    std::string limit(1 << 20, 'x');
    std::filesystem::create_directories(At("conf"));
    ASSERT_EQ(mkfifo(At("conf/pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/null", At("conf/device"));
    struct {
        const char* name;
        std::string path;
        std::string content;
        ReadResult expected;
    } cases[] = {
        {"exactly 1 MiB", At("conf/limit"), limit, ReadResult::Ok},
        {"one byte more", At("conf/above"), limit + "y", ReadResult::Failed},
        {"a pipe with no writer", At("conf/pipe"), "", ReadResult::Failed},
        {"a link to a device", At("conf/device"), "", ReadResult::Failed},
        {"a folder", At("conf"), "", ReadResult::Failed},
        {"missing", At("conf/missing"), "", ReadResult::Missing},
    };
    for (const auto& c : cases) {
        if (!c.content.empty())
            WriteFile(c.path, c.content);
        // A child reads, so that a read that blocks ends in the alarm instead of a hang.
        pid_t child = fork();
        if (child == 0) {
            alarm(30);
            std::string text;
            ReadResult result = ReadSharedFile(c.path, text);
            bool read = result == ReadResult::Ok ? text == c.content : text.empty();
            _exit(result == c.expected && read ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
    // A file that cannot be read is left alone by writers.
    EXPECT_FALSE(Append(At("conf/above"), "more"));
    EXPECT_EQ(std::filesystem::file_size(At("conf/above")), limit.size() + 1);
}

TEST_F(FileStore, WritersHoldAnEmptyLockFileBesideTheFile) {
    bool heldByOthers = false;
    std::filesystem::create_directories(At("conf"));
    ASSERT_TRUE(UpdateFile(File(), [&](std::string& text) {
        int fd = open(Companion(".lock").c_str(), O_RDONLY | O_CLOEXEC);
        heldByOthers = fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            close(fd);
        text = "value\n";
        return true;
    }));
    EXPECT_TRUE(heldByOthers);
    EXPECT_EQ(Read(File()), "value\n");
    ASSERT_TRUE(std::filesystem::exists(Companion(".lock")));
    EXPECT_EQ(std::filesystem::file_size(Companion(".lock")), 0u);
}

// A process that may not write the folder (another user's settings, say) still reads the file:
// under a shared lock on a lock file it may read, without a lock when it cannot have one.
TEST_F(FileStore, AReaderThatMayNotWriteTheFolderStillReads) {
    struct Case {
        const char* name;
        int lockFileMode; // 0: no lock file
    };
    WriteFile(File(), "value\n");
    std::filesystem::permissions(root_.Path(), std::filesystem::perms::all);
    for (const Case& c : {Case{"no lock file", 0}, Case{"lock file for reading", 0644},
                          Case{"lock file of its owner's alone", 0600}}) {
        std::filesystem::remove(Companion(".lock"));
        if (c.lockFileMode != 0) {
            ASSERT_TRUE(UpdateFile(File(), [](std::string&) { return false; })) << c.name;
            chmod(Companion(".lock").c_str(), static_cast<mode_t>(c.lockFileMode));
        }
        chmod(At("conf").c_str(), 0555);
        pid_t child = fork();
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            _exit(Read(File()) == "value\n" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(Companion(".lock")), c.lockFileMode != 0) << c.name;
        chmod(At("conf").c_str(), 0755);
    }
}

// A change that cannot be made leaves the file as it was and says why. A folder that the writer
// may not write is tried as another user when the test runs as root.
TEST_F(FileStore, AChangeThatCannotBeMadeSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string path;
        std::string reason;
        bool asAnotherUser = false;
    };
    auto readOnlyFolder = [this] {
        WriteFile(File(), "old\n");
        std::filesystem::permissions(root_.Path(), std::filesystem::perms::all);
        chmod(At("conf").c_str(), 0555);
    };
    for (const Case& c : {
             Case{"a folder that may not be written", readOnlyFolder, File(), "Permission denied",
                  true},
             Case{"a folder where the file should be",
                  [this] { std::filesystem::create_directories(File()); }, File(),
                  "not a regular file"},
             Case{"a file where its folder should be", [this] { WriteFile(At("conf"), "old\n"); },
                  At("conf/test.ini"), "Not a directory"},
         }) {
        std::filesystem::remove_all(At("conf"));
        c.spoil();
        pid_t child = fork();
        if (child == 0) {
            if (c.asAnotherUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            std::string reason;
            bool changed = UpdateFile(
                c.path,
                [](std::string& text) {
                    text = "new\n";
                    return true;
                },
                &reason);
            _exit(!changed && reason == c.reason ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        chmod(At("conf").c_str(), 0755);
        if (std::filesystem::is_regular_file(File())) {
            EXPECT_EQ(ReadFile(File()), "old\n") << c.name;
        }
    }
}

TEST_F(FileStore, WhoeverLocksNextEmptiesALeftoverSwapFile) {
    for (bool writer : {false, true}) {
        WriteFile(File(), "Secret=new\n");
        // What a writer killed between the exchange and the emptying leaves behind.
        WriteFile(Companion(".swap"), "Secret=old\n");
        if (writer) // one that changes nothing
            UpdateFile(File(), [](std::string&) { return false; });
        else
            Read(File());
        EXPECT_EQ(ReadFile(Companion(".swap")), "") << (writer ? "writer" : "reader");
        EXPECT_EQ(ReadFile(File()), "Secret=new\n") << (writer ? "writer" : "reader");
    }
}

// A group that this process may give a file: any for root, else one of its own groups other
// than its main one (the main one is every new file's anyway); none when it has no such group.
std::optional<gid_t> AnotherGroup() {
    if (geteuid() == 0)
        return gid_t{4242};
    std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
    groups.resize(static_cast<size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
    for (gid_t group : groups)
        if (group != getegid())
            return group;
    return std::nullopt;
}

TEST_F(FileStore, AReplacedFileKeepsItsModeAndGroup) {
    auto group = AnotherGroup();
    if (!group)
        GTEST_SKIP() << "this user has no second group to give a file";
    struct {
        const char* name;
        mode_t mode;
    } cases[] = {{"owner only", 0600},
                 {"the group reads", 0640},
                 {"everyone reads", 0644},
                 {"the group writes", 0664}};
    for (const auto& c : cases) {
        WriteFile(File(), "old\n");
        ASSERT_EQ(chown(File().c_str(), static_cast<uid_t>(-1), *group), 0) << c.name;
        ASSERT_EQ(chmod(File().c_str(), c.mode), 0) << c.name;
        ASSERT_TRUE(Append(File(), "new")) << c.name;
        struct stat info {};
        ASSERT_EQ(stat(File().c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
        EXPECT_EQ(info.st_gid, *group) << c.name;
        EXPECT_EQ(ReadFile(File()), "old\nnew\n") << c.name;
    }
}

// In a folder that several users may write (the shared machine-wide configuration), a user
// replaces another's file, whatever that user left as the swap file; the old text is gone.
TEST_F(FileStore, AUserReplacesAnotherUsersFileAndLeavesNoOldText) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    std::filesystem::permissions(root_.Path(), std::filesystem::perms::all);
    for (bool leftover : {false, true}) {
        WriteFile(File(), "Secret=old\n");
        ASSERT_EQ(chmod(At("conf").c_str(), 0777), 0);
        ASSERT_EQ(chmod(File().c_str(), 0644), 0);
        std::filesystem::remove(Companion(".swap"));
        if (leftover) { // the root's own swap file, which nobody may not write
            WriteFile(Companion(".swap"), "Secret=older\n");
            ASSERT_EQ(chmod(Companion(".swap").c_str(), 0600), 0);
        }
        EXPECT_TRUE(InChild([&] { return BecomeNobody() && Append(File(), "Secret=new"); }))
            << leftover;
        EXPECT_EQ(ReadFile(File()), "Secret=old\nSecret=new\n") << leftover;
        struct stat info {};
        ASSERT_EQ(stat(File().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u) << leftover;
        EXPECT_EQ(info.st_uid, 65534u) << leftover;
        EXPECT_EQ(ReadFile(Companion(".swap")), "") << leftover;
    }
}

TEST_F(FileStore, ADayStartedInASharedFolderIsWritableByItsGroup) {
    struct {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
    } cases[] = {{"shared folder", 02775, 0664},
                 {"set-group-ID folder the group may not write", 02755, 0644},
                 {"plain folder", 0775, 0644}};
    mode_t umaskBefore = umask(022);
    for (const auto& c : cases) {
        std::filesystem::remove_all(At("logs"));
        std::filesystem::create_directories(At("logs"));
        ASSERT_EQ(chmod(At("logs").c_str(), c.folderMode), 0) << c.name;
        ASSERT_TRUE(platform::AppendToFile(At("logs/day.log"), "first\r\n")) << c.name;
        ASSERT_TRUE(platform::AppendToFile(At("logs/day.log"), "second\r\n")) << c.name;
        struct stat info {};
        ASSERT_EQ(stat(At("logs/day.log").c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.fileMode) << c.name;
        EXPECT_EQ(ReadFile(At("logs/day.log")), "first\r\nsecond\r\n") << c.name;
    }
    umask(umaskBefore);
}

} // namespace
