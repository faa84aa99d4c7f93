#include "platform/FileStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"
#include "tests/support/TracedChild.h"

#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::ReadResult;
using platform::ReadWholeFile;
using platform::UpdateFile;
using ::testing::IsEmpty;

namespace {

class FileStore : public RootFixture {
protected:
    std::string File() const { return At("conf/test.ini"); }
    std::string Beside(const std::string& name) const { return At("conf/" + name); }

    // Appends a line to the file through the store.
    static bool Append(const std::string& path, const std::string& line,
                       std::string* reason = nullptr) {
        return UpdateFile(
            path,
            [&](std::string& text) {
                text += line + "\n";
                return true;
            },
            reason);
    }
    static std::string Read(const std::string& path) {
        std::string text;
        return ReadWholeFile(path, text) == ReadResult::Ok ? text : "<unread>";
    }
    // The hidden names in the folder: temporary files left behind, lock files.
    static std::set<std::string> HiddenIn(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with('.'))
                names.insert(entry.path().filename().string());
        return names;
    }
    static struct stat Status(const std::string& path) {
        struct stat info {};
        lstat(path.c_str(), &info);
        return info;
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
        EXPECT_THAT(HiddenIn(At("conf")), IsEmpty()) << c.name;
        EXPECT_THAT(HiddenIn(At("dotfiles")), IsEmpty()) << c.name;
    }
}

// Whatever is left beside the file, at the places of the lock file and the companion that writers
// once used or at a name like a temporary file's, is neither written through nor in the way; a
// temporary file that a killed writer left (with a secret, maybe) is removed by the next writer.
// Whatever is at the place of the writers' lock file that is not one (a link, a folder, a file
// that others may open) is moved aside, never followed, and a file or link there then removed.
TEST_F(FileStore, WhatIsLeftBesideTheFileNeitherBlocksNorIsWrittenThrough) {
    enum class Left { Removed, Stays, MovedAside };
    struct Case {
        const char* name;
        std::string place;
        std::function<void(const std::string& place)> plant;
        Left left;
    };
    auto folder = [](const std::string& place) {
        std::filesystem::create_directories(place + "/inside");
    };
    auto link = [this](const std::string& place) {
        std::filesystem::create_symlink(At("victim"), place);
    };
    auto linkToMissing = [this](const std::string& place) {
        std::filesystem::create_symlink(At("missing"), place);
    };
    auto leftover = [](const std::string& place) { WriteFile(place, "Secret=old\n"); };
    auto readableByAll = [](const std::string& place) {
        WriteFile(place, "");
        chmod(place.c_str(), 0644);
    };
    const std::string lock = Beside(".test.ini.writing");
    for (const Case& c : {
             Case{"a folder at the old companion's place", Beside(".test.ini.swap"), folder,
                  Left::Stays},
             Case{"a folder at the old lock file's place", Beside(".test.ini.lock"), folder,
                  Left::Stays},
             Case{"a link at the old companion's place", Beside(".test.ini.swap"), link,
                  Left::Stays},
             Case{"a link at the old lock file's place", Beside(".test.ini.lock"), link,
                  Left::Stays},
             Case{"a link at a temporary name", Beside(".test.ini.Ab12Cd"), linkToMissing,
                  Left::Removed},
             Case{"a folder at a temporary name", Beside(".test.ini.Ab12Cd"), folder, Left::Stays},
             Case{"a killed writer's temporary file", Beside(".test.ini.x9Y8z7"), leftover,
                  Left::Removed},
             Case{"a link at the lock file's place", lock, link, Left::Removed},
             Case{"a link to a missing file at the lock file's place", lock, linkToMissing,
                  Left::Removed},
             Case{"a file that others may read at the lock file's place", lock, readableByAll,
                  Left::Removed},
             Case{"a folder at the lock file's place", lock, folder, Left::MovedAside},
         }) {
        std::filesystem::remove_all(At("conf"));
        WriteFile(File(), "old\n");
        WriteFile(At("victim"), "untouched");
        c.plant(c.place);

        ASSERT_TRUE(Append(File(), "new")) << c.name;
        EXPECT_EQ(ReadFile(File()), "old\nnew\n") << c.name;
        EXPECT_EQ(ReadFile(At("victim")), "untouched") << c.name;
        EXPECT_FALSE(std::filesystem::exists(At("missing"))) << c.name;
        auto hidden = HiddenIn(At("conf"));
        if (c.left == Left::MovedAside) {
            ASSERT_EQ(hidden.size(), 1u) << c.name;
            EXPECT_TRUE(std::filesystem::is_directory(Beside(*hidden.begin() + "/inside")))
                << c.name;
            EXPECT_TRUE(hidden.begin()->starts_with(".test.ini.")) << c.name;
        } else {
            std::set<std::string> left;
            if (c.left == Left::Stays)
                left.insert(c.place.substr(c.place.rfind('/') + 1));
            EXPECT_EQ(hidden, left) << c.name;
        }
    }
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
            ReadResult result = ReadWholeFile(c.path, text);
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

// Writers take turns under a lock that only the folder's writers can open (".<name>.writing",
// gone once they let go), so a user who may only read the file, and locks the file itself, keeps
// no writer waiting; a writer that holds the lock too long makes the next give up after a few
// seconds, saying why, with the file as it was. The next change, once it has let go, takes its
// place and leaves nothing behind.
TEST_F(FileStore, OnlyWritersHoldTheWritersLockAndNotForLong) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    const std::string tooLong = "another process has been writing it for too long; try again later";
    using Take = std::function<void(const HoldingChild::Held&)>;
    struct Case {
        const char* name;
        mode_t folderMode;
        Take take;          // what the holder does
        std::string reason; // "" when the change is made
        mode_t lockMode = 0;
        mode_t folderModeThen = 0; // the folder's mode once the holder holds
    };
    Take readerLocksTheFile = [this](const HoldingChild::Held& held) {
        int fd = -1;
        if (BecomeNobody() && (fd = open(File().c_str(), O_RDONLY)) >= 0 && flock(fd, LOCK_EX) == 0)
            held();
    };
    auto writerHangs = [this](uid_t user) -> Take {
        return [this, user](const HoldingChild::Held& held) {
            if (user == 0 || BecomeUser(user, {kTestGroup}))
                UpdateFile(File(), [&](std::string&) {
                    held();
                    return false;
                });
        };
    };
    Take memberKeepsItsLock = [this](const HoldingChild::Held& held) {
        int fd = -1;
        if (BecomeUser(kOtherMember, {kTestGroup}) &&
            (fd = open(Beside(".test.ini.writing").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)) >=
                0 &&
            flock(fd, LOCK_EX) == 0)
            held();
    };
    for (const Case& c : {
             Case{"a member's lock from the shared set-up, then locked", 02775, memberKeepsItsLock,
                  "", 0, 02755},
             Case{"a user outside the group locks the file, locked set-up", 02755,
                  readerLocksTheFile, ""},
             Case{"a user outside the group locks the file, shared set-up", 02775,
                  readerLocksTheFile, ""},
             Case{"root hangs in a change, locked set-up", 02755, writerHangs(0), tooLong, 0600},
             Case{"a member hangs in a change, shared set-up", 02775, writerHangs(kOtherMember),
                  tooLong, 0660},
         }) {
        std::filesystem::remove_all(At("conf"));
        MachineWideFolder(At("conf"), c.folderMode);
        WriteFile(File(), "old\n");
        ASSERT_EQ(chmod(File().c_str(), c.folderMode & 0664), 0);
        HoldingChild holder(c.take);
        ASSERT_TRUE(holder.Holding()) << c.name;
        if (c.folderModeThen != 0) {
            ASSERT_EQ(chmod(At("conf").c_str(), c.folderModeThen), 0);
        }
        if (c.lockMode != 0) {
            const std::string lock = Beside(".test.ini.writing");
            EXPECT_EQ(Status(lock).st_mode & 07777, c.lockMode) << c.name;
            EXPECT_TRUE(InChild([&] { return BecomeNobody() && open(lock.c_str(), O_RDONLY) < 0; }))
                << c.name;
        }
        std::string reason;
        EXPECT_EQ(Append(File(), "new", &reason), c.reason.empty()) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_TRUE(holder.Holding()) << c.name << ": the change waited for it to let go";
        EXPECT_EQ(ReadFile(File()), c.reason.empty() ? "old\nnew\n" : "old\n") << c.name;
        holder.End();
        EXPECT_TRUE(Append(File(), "later")) << c.name;
        EXPECT_THAT(HiddenIn(At("conf")), IsEmpty()) << c.name;
    }
}

// A process that may not write the folder (another user's settings, say) still reads the file,
// and leaves nothing behind.
TEST_F(FileStore, AReaderThatMayNotWriteTheFolderStillReads) {
    WriteFile(File(), "value\n");
    std::filesystem::permissions(root_.Path(), std::filesystem::perms::all);
    chmod(At("conf").c_str(), 0555);
    EXPECT_TRUE(InChild(
        [this] { return (geteuid() != 0 || BecomeNobody()) && Read(File()) == "value\n"; }));
    chmod(At("conf").c_str(), 0755);
    EXPECT_THAT(HiddenIn(At("conf")), IsEmpty());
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
        EXPECT_TRUE(InChild([&] {
            if (c.asAnotherUser && geteuid() == 0 && !BecomeNobody())
                return false;
            std::string reason;
            bool changed = UpdateFile(
                c.path,
                [](std::string& text) {
                    text = "new\n";
                    return true;
                },
                &reason);
            return !changed && reason == c.reason;
        })) << c.name;
        chmod(At("conf").c_str(), 0755);
        if (std::filesystem::is_regular_file(File())) {
            EXPECT_EQ(ReadFile(File()), "old\n") << c.name;
        }
    }
}

// A file with more than one name is never written into, so a name added to it (a member's
// hard link beside the day's log, or a name of a file elsewhere) neither stops its writers nor
// carries their text to the other name: a change replaces the name anyway, and an append starts
// the file afresh under its name.
TEST_F(FileStore, ANameAddedToAFileStopsNoWriterAndGetsNothing) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    struct Case {
        const char* name;
        std::string otherName;
        uid_t writer;
    };
    MachineWideFolder(At("conf")); // the log folders: every member writes
    for (const Case& c : {
             Case{"root, a member's name beside it", Beside(".pin"), 0},
             Case{"another member, a member's name beside it", Beside(".pin"), kMember},
             Case{"root, a name elsewhere", At("elsewhere"), 0},
         }) {
        for (const std::string& path : {File(), Beside("day.log")}) {
            std::filesystem::remove(path);
            std::filesystem::remove(c.otherName);
            WriteFile(path, "old\n");
            ASSERT_EQ(chmod(path.c_str(), 0664), 0);
            if (c.otherName == At("elsewhere"))
                std::filesystem::create_hard_link(path, c.otherName);
            else
                ASSERT_TRUE(InChild([&] {
                    return BecomeUser(kOtherMember, {kTestGroup}) &&
                           link(path.c_str(), c.otherName.c_str()) == 0;
                }));
            EXPECT_TRUE(InChild([&] {
                if (c.writer != 0 && !BecomeUser(c.writer, {kTestGroup}))
                    return false;
                return path == File() ? Append(path, "new") : platform::AppendToFile(path, "new\n");
            })) << c.name
                << ": " << path;
            EXPECT_EQ(ReadFile(path), path == File() ? "old\nnew\n" : "new\n")
                << c.name << ": " << path;
            EXPECT_EQ(ReadFile(c.otherName), "old\n") << c.name << ": " << path;
            EXPECT_EQ(Status(path).st_nlink, 1u) << c.name << ": " << path;
        }
    }
}

// What a member puts at a log's name that keeps appends out (a pipe, a folder, a file of theirs
// that they hold a lease on or that only they may write) is moved aside: the log begins afresh,
// for root and other members.
TEST_F(FileStore, NothingAtALogsNameSilencesIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    using Plant = std::function<void(const HoldingChild::Held&)>;
    const std::string log = Beside("day.log");
    auto asMember = [](const std::function<bool()>& plant) -> Plant {
        return [plant](const HoldingChild::Held& held) {
            umask(0); // open to every member, as a log is
            if (BecomeUser(kOtherMember, {kTestGroup}) && plant())
                held();
        };
    };
    struct Case {
        const char* name;
        Plant plant;
    };
    MachineWideFolder(At("conf")); // the log folders: every member writes
    for (const Case& c : {
             Case{"a pipe", asMember([&] { return mkfifo(log.c_str(), 0666) == 0; })},
             Case{"a folder", asMember([&] { return mkdir(log.c_str(), 0777) == 0; })},
             Case{"a file under a lease", asMember([&] {
                      int fd = open(log.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0666);
                      return fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
                  })},
             Case{"a file that only she may write", asMember([&] {
                      int fd = open(log.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
                      return fd >= 0 && close(fd) == 0;
                  })},
             Case{"a file at the largest size that its file system allows", asMember([&] {
                      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                      // The largest size that the file may be given, found by halving: no block
                      // is used, and any byte more cannot be appended.
                      off_t fits = 0;
                      for (off_t step = off_t{1} << 62; step > 0; step >>= 1)
                          if (ftruncate(fd, fits + step) == 0)
                              fits += step;
                      return fd >= 0 && fits > 0 && ftruncate(fd, fits) == 0 && close(fd) == 0;
                  })},
         }) {
        for (uid_t writer : {uid_t{0}, kMember}) {
            std::filesystem::remove_all(At("conf"));
            MachineWideFolder(At("conf"));
            HoldingChild planted(c.plant);
            ASSERT_TRUE(planted.Holding()) << c.name;
            EXPECT_TRUE(InChild([&] {
                return (writer == 0 || BecomeUser(writer, {kTestGroup})) &&
                       platform::AppendToFile(log, "new\n");
            })) << c.name
                << ", writer " << writer;
            ASSERT_TRUE(S_ISREG(Status(log).st_mode)) << c.name << ", writer " << writer;
            EXPECT_EQ(ReadFile(log), "new\n") << c.name << ", writer " << writer;
        }
    }
}

// An append that cannot be made fails and says why; it never reports a line that it did not
// write. Here, each time the writer removes a name that a member added to the day's log, the
// member has given the log's name to another file of hers with two names before the writer looks
// again: the race that her tight loop wins now and then, won every time.
TEST_F(FileStore, AnAppendThatKeepsMeetingASecondNameFailsWithItsReason) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    MachineWideFolder(At("conf")); // the log folders: every member writes
    const std::string log = Beside("day.log");
    std::filesystem::create_directories(At("own"));
    ASSERT_EQ(chown(At("own").c_str(), kOtherMember, kOtherMember), 0);
    int planted = 0;
    auto plant = [&] { // a file of hers, in her own folder and at the log's name
        const std::string pin = At("own/pin" + std::to_string(planted++));
        return InChild([&] {
            int fd = -1;
            return BecomeUser(kOtherMember, {kTestGroup}) &&
                   (fd = open(pin.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664)) >= 0 &&
                   close(fd) == 0 && link(pin.c_str(), log.c_str()) == 0;
        });
    };
    ASSERT_TRUE(plant());

    EXPECT_TRUE(InTracedChild(
        [&] {
            std::string reason;
            return !platform::AppendToFile(log, "line\n", &reason) &&
                   reason == "another process kept replacing it";
        },
        SYS_unlinkat, plant));
    EXPECT_GT(planted, 2);
    for (const auto& pin : std::filesystem::directory_iterator(At("own")))
        EXPECT_EQ(ReadFile(pin.path()), "") << pin.path();
}

// One deadline per change: a change that starts again, since the file was replaced while it
// waited, keeps the time already spent. A member who replaces the settings each time a save has
// taken the writers' lock keeps it from saving for 10 seconds in all, however long she goes on
// (here half a minute), and the save then fails with the usual reason, the file as she left it.
TEST_F(FileStore, AChangeThatKeepsStartingAgainGivesUpInTime) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    MachineWideFolder(At("conf")); // the shared set-up: every member writes
    WriteFile(File(), "old\n");
    ASSERT_EQ(chmod(File().c_str(), 0664), 0);
    const auto herLast = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int replaced = 0;
    auto replace = [&] {
        const std::string text = "theirs " + std::to_string(++replaced) + "\n";
        return InChild([&] {
                   const std::string theirs = Beside("theirs");
                   if (!BecomeUser(kOtherMember, {kTestGroup}))
                       return false;
                   WriteFile(theirs, text);
                   return rename(theirs.c_str(), File().c_str()) == 0;
               }) &&
               std::chrono::steady_clock::now() < herLast;
    };

    EXPECT_TRUE(InTracedChild(
        [&] {
            std::string reason;
            return !Append(File(), "new", &reason) &&
                   reason == "another process has been writing it for too long; try again later";
        },
        SYS_flock, replace));
    EXPECT_GT(replaced, 1);
    EXPECT_EQ(ReadFile(File()), "theirs " + std::to_string(replaced) + "\n");
}

// A group that this process may give a file: any for root, else one of its own groups other
// than its main one (the main one is every new file's anyway); none when it has no such group.
std::optional<gid_t> AnotherGroup() {
    if (geteuid() == 0)
        return kTestGroup;
    std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
    groups.resize(static_cast<size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
    for (gid_t group : groups)
        if (group != getegid())
            return group;
    return std::nullopt;
}

// A replacement keeps the old file's read and write bits and (outside a set-group-ID folder) its
// group, but never a set-user-ID, set-group-ID, sticky or execute bit (a member's program at the
// file's place, saved by root).
TEST_F(FileStore, AReplacedFileKeepsItsReadAndWriteBitsAndGroup) {
    auto group = AnotherGroup();
    if (!group)
        GTEST_SKIP() << "this user has no second group to give a file";
    struct {
        const char* name;
        mode_t mode;
        mode_t saved; // the replacement's: read and write bits only
    } cases[] = {{"owner only", 0600, 0600},
                 {"the group reads", 0640, 0640},
                 {"everyone reads", 0644, 0644},
                 {"the group writes", 0664, 0664},
                 {"a set-user-ID program", 04755, 0644},
                 {"set-group-ID, sticky and executable by all", 07777, 0666}};
    for (const auto& c : cases) {
        WriteFile(File(), "old\n");
        ASSERT_EQ(chown(File().c_str(), static_cast<uid_t>(-1), *group), 0) << c.name;
        ASSERT_EQ(chmod(File().c_str(), c.mode), 0) << c.name;
        ASSERT_TRUE(Append(File(), "new")) << c.name;
        EXPECT_EQ(Status(File()).st_mode & 07777, c.saved) << c.name;
        EXPECT_EQ(Status(File()).st_gid, *group) << c.name;
        EXPECT_EQ(ReadFile(File()), "old\nnew\n") << c.name;
    }
}

// In a folder that several users may write (the shared machine-wide configuration), a user
// replaces another's file, whatever that user left beside it; the old text is gone.
TEST_F(FileStore, AUserReplacesAnotherUsersFileAndLeavesNoOldText) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    std::filesystem::permissions(root_.Path(), std::filesystem::perms::all);
    for (bool leftover : {false, true}) {
        std::filesystem::remove_all(At("conf"));
        WriteFile(File(), "Secret=old\n");
        ASSERT_EQ(chmod(At("conf").c_str(), 0777), 0);
        ASSERT_EQ(chmod(File().c_str(), 0644), 0);
        if (leftover) { // root's own temporary file, which nobody may not write
            WriteFile(Beside(".test.ini.AAAAAA"), "Secret=older\n");
            ASSERT_EQ(chmod(Beside(".test.ini.AAAAAA").c_str(), 0600), 0);
        }
        EXPECT_TRUE(InChild([&] { return BecomeNobody() && Append(File(), "Secret=new"); }))
            << leftover;
        EXPECT_EQ(ReadFile(File()), "Secret=old\nSecret=new\n") << leftover;
        EXPECT_EQ(Status(File()).st_mode & 07777, 0644u) << leftover;
        EXPECT_EQ(Status(File()).st_uid, kMember) << leftover;
        EXPECT_THAT(HiddenIn(At("conf")), IsEmpty()) << leftover;
    }
}

// A new file follows the umask, except in the machine-wide configuration's set-group-ID folders,
// where it gets the package's mode: writable by the group where the group may write the folder.
TEST_F(FileStore, ANewFileFollowsTheUmaskOrThePackagesMode) {
    struct {
        const char* name;
        mode_t folderMode;
        mode_t umask;
        mode_t fileMode;
    } cases[] = {{"own folder, umask 077", 0700, 077, 0600},
                 {"own folder, umask 022", 0755, 022, 0644},
                 {"own folder, umask 002", 0775, 002, 0664},
                 {"shared set-group-ID folder, umask 077", 02775, 077, 0664},
                 {"set-group-ID folder the group may not write, umask 077", 02755, 077, 0644}};
    for (const auto& c : cases) {
        mode_t before = umask(c.umask);
        std::filesystem::remove_all(At("conf"));
        std::filesystem::create_directories(At("conf"));
        ASSERT_EQ(chmod(At("conf").c_str(), c.folderMode), 0) << c.name;
        ASSERT_TRUE(Append(File(), "first")) << c.name;
        ASSERT_TRUE(platform::AppendToFile(Beside("day.log"), "first\r\n")) << c.name;
        ASSERT_TRUE(platform::AppendToFile(Beside("day.log"), "second\r\n")) << c.name;
        umask(before);
        EXPECT_EQ(Status(File()).st_mode & 07777, c.fileMode) << c.name;
        EXPECT_EQ(Status(Beside("day.log")).st_mode & 07777, c.fileMode) << c.name;
        EXPECT_EQ(ReadFile(Beside("day.log")), "first\r\nsecond\r\n") << c.name;
    }
}

// A save of several files: when a later file fails, the earlier ones are put back, unless
// someone else has changed them since.
TEST_F(FileStore, ASaveCanPutBackTheFilesItChanged) {
    struct {
        const char* name;
        std::optional<std::string> before; // none: no file
        bool changedByOthers;
    } cases[] = {{"a file that was there", "old\n", false},
                 {"a file that the save made", std::nullopt, false},
                 {"a file changed by someone else since", "old\n", true}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(At("conf"));
        std::filesystem::create_directories(At("conf"));
        if (c.before) {
            WriteFile(File(), *c.before);
            ASSERT_EQ(chmod(File().c_str(), 0640), 0);
        }
        platform::FileSave save;
        ASSERT_TRUE(Append(File(), "new")) << c.name;
        if (c.changedByOthers)
            WriteFile(File(), "theirs\n");
        save.PutBack();
        if (c.changedByOthers) {
            EXPECT_EQ(ReadFile(File()), "theirs\n") << c.name;
        } else if (c.before) {
            EXPECT_EQ(ReadFile(File()), *c.before) << c.name;
            EXPECT_EQ(Status(File()).st_mode & 07777, 0640u) << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(File())) << c.name;
        }
        EXPECT_THAT(HiddenIn(At("conf")), IsEmpty()) << c.name;
    }
}

// Links on a writer's way: a writer follows only its own links and root's (the administrator's),
// and only where the link sits in a folder that nobody else can change (or a sticky one), since
// whoever may write a folder may move anyone's link into it. Another user's link is refused,
// whether it stands for the file or for a folder on the way, in the shared configuration or in a
// folder of that user's own, and whether it points at a file of the writer's or at a missing one;
// so is root's link that a member moved into a folder of the group. A refused link at a log's
// own name is moved aside where the writer may write the folder, and the log begins afresh; a
// change fails, and nothing is made or changed where the link leads.
TEST_F(FileStore, AWriterFollowsOnlyItsOwnAndRootsLinksWhereNobodyElseMovesThem) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    const std::string foreign = "a link that another user made";
    const std::string open = "a link in a folder that others can change";
    enum class Log { Followed, MovedAside, Refused };
    struct Case {
        const char* name;
        uid_t linkOwner;
        uid_t writer;
        std::string target;
        std::string reason;              // "" where the link is followed
        Log log;                         // what an append to the day's log does
        std::string linkFolder = "conf"; // where the links sit
        bool forTheFolder = false;       // one link, "Logs", for the folder of the file and day.log
    };
    MachineWideFolder(At("conf"));          // the shared set-up: every member writes
    MachineWideFolder(At("locked"), 02755); // only root writes
    MachineWideFolder(At("store"), 02770);  // where the administrator keeps files
    MachineWideFolder(At("sticky"), 03777); // everyone adds names, nobody moves others'
    const std::string rootsFile = At("root's/file");
    const std::string membersFile = At("member's/file");
    const std::string missing = At("open/missing");
    const std::string adminsFile = At("store/test.ini");
    for (const auto& [file, owner] : {std::pair{rootsFile, 0u}, {membersFile, kMember}}) {
        std::filesystem::create_directories(At("open"));
        WriteFile(file, "");
        const std::string folder = file.substr(0, file.rfind('/'));
        ASSERT_EQ(chown(folder.c_str(), owner, owner), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    }
    ASSERT_EQ(chmod(At("open").c_str(), 0777), 0);
    for (const auto& [folder, owner] : {std::pair{"own", kOtherMember}, {"mine", kMember}}) {
        std::filesystem::create_directories(At(folder));
        ASSERT_EQ(chown(At(folder).c_str(), owner, owner), 0);
    }
    for (const Case& c : {
             Case{"root, through a member's link to its own file", kOtherMember, 0, rootsFile,
                  foreign, Log::MovedAside},
             Case{"root, through a member's link to a missing file", kOtherMember, 0, missing,
                  foreign, Log::MovedAside},
             Case{"root, through a member's link in the member's own folder", kOtherMember, 0,
                  rootsFile, foreign, Log::MovedAside, "own"},
             Case{"root, through a member's link at the place of the folder", kOtherMember, 0,
                  rootsFile, foreign, Log::Refused, "conf", true},
             Case{"a member, through another's link to its own file", kOtherMember, kMember,
                  membersFile, foreign, Log::MovedAside},
             Case{"a member, through another's link to a missing file", kOtherMember, kMember,
                  missing, foreign, Log::MovedAside},
             Case{"a member, through another's link in that member's own folder", kOtherMember,
                  kMember, membersFile, foreign, Log::Refused, "own"},
             Case{"a member, through its own link in its own folder", kMember, kMember, membersFile,
                  "", Log::Followed, "mine"},
             Case{"a member, through its own link in a folder of the group", kMember, kMember,
                  membersFile, open, Log::MovedAside},
             Case{"root, through its own link in a folder only root writes", 0, 0, adminsFile, "",
                  Log::Followed, "locked"},
             Case{"root, through its own link in a folder of the group", 0, 0, adminsFile, open,
                  Log::MovedAside},
             Case{"a member, through the administrator's link", 0, kMember, adminsFile, "",
                  Log::Followed, "locked"},
             Case{"a member, through the administrator's link in a sticky folder", 0, kMember,
                  adminsFile, "", Log::Followed, "sticky"},
             Case{"a member, through the administrator's link in a folder of the group", 0, kMember,
                  adminsFile, open, Log::MovedAside},
             Case{"a member, through the administrator's link at the place of the folder", 0,
                  kMember, adminsFile, "", Log::Followed, "locked", true},
             Case{"a member, through the administrator's link at the place of a folder of the "
                  "group",
                  0, kMember, adminsFile, open, Log::Refused, "conf", true},
         }) {
        for (const auto& [file, owner] : {std::pair{rootsFile, 0u}, {membersFile, kMember}}) {
            WriteFile(file, "kept\n");
            ASSERT_EQ(chown(file.c_str(), owner, owner), 0);
            ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        }
        WriteFile(adminsFile, "kept\n");
        ASSERT_EQ(chmod(adminsFile.c_str(), 0660), 0);
        for (const char* linkFolder : {"conf", "locked", "sticky", "own", "mine"})
            for (const auto& entry : std::filesystem::directory_iterator(At(linkFolder)))
                std::filesystem::remove_all(entry.path());
        const std::string folder = At(c.linkFolder);
        std::string file = folder + "/test.ini";
        std::string log = folder + "/day.log";
        std::string link = file;
        if (c.forTheFolder) {
            // The file and the day's log take the target's name, in the folder the link stands for.
            std::string targetName = c.target.substr(c.target.rfind('/') + 1);
            link = folder + "/Logs";
            file = link + "/" + targetName;
            log = link + "/" + targetName;
            ASSERT_TRUE(PlantLink(c.target.substr(0, c.target.rfind('/')), link, c.linkOwner))
                << c.name;
        } else {
            ASSERT_TRUE(PlantLink(c.target, file, c.linkOwner)) << c.name;
            ASSERT_TRUE(PlantLink(c.target, log, c.linkOwner)) << c.name;
        }
        struct stat before = Status(c.target);

        EXPECT_TRUE(InChild([&] {
            if (!BecomeUser(c.writer, {kTestGroup}))
                return false;
            std::string changeReason;
            std::string appendReason;
            bool changed = Append(file, "new", &changeReason);
            bool appended = platform::AppendToFile(log, "line\n", &appendReason);
            if (c.reason.empty())
                return changed && appended;
            return !changed && changeReason == c.reason &&
                   (c.log == Log::MovedAside ? appended : appendReason == c.reason);
        })) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
        if (c.log == Log::Followed) {
            EXPECT_EQ(ReadFile(c.target), "kept\nnew\nline\n") << c.name;
        } else if (c.target == missing) {
            EXPECT_FALSE(std::filesystem::exists(missing)) << c.name;
        } else {
            struct stat after = Status(c.target);
            EXPECT_EQ(ReadFile(c.target), "kept\n") << c.name;
            EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
            EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
            EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
        }
        std::set<std::string> aside;
        if (c.log == Log::MovedAside) {
            EXPECT_TRUE(S_ISREG(Status(log).st_mode)) << c.name;
            EXPECT_EQ(ReadFile(log), "line\n") << c.name;
            aside = HiddenIn(folder);
            ASSERT_EQ(aside.size(), 1u) << c.name;
            EXPECT_TRUE(aside.begin()->starts_with(".day.log.")) << c.name;
            EXPECT_EQ(std::filesystem::read_symlink(folder + "/" + *aside.begin()), c.target)
                << c.name;
        }
        for (const char* hidden :
             {"conf", "locked", "store", "sticky", "root's", "member's", "open", "own", "mine"})
            EXPECT_EQ(HiddenIn(At(hidden)), At(hidden) == folder ? aside : std::set<std::string>{})
                << c.name << ": " << hidden;
    }
}

} // namespace
