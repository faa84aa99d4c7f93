// What a path names, and whether it may be run.
#include "platform/FileStatus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

using platform::FileKind;
using FileStatus = RootFixture;

// A link is followed, so it reports the file's kind, its size of 5 and its write time. A fifo
// counts as Other; a missing path, a path through a file and the empty path all give None.
TEST_F(FileStatus, TellsKindSizeAndWriteTime) {
    WriteFile(At("file"), "12345");
    // Access and write time are set to the same fixed second, which the link's WriteTime is
    // expected to equal.
    utimbuf times{1700000000, 1700000000};
    ASSERT_EQ(utime(At("file").c_str(), &times), 0);
    std::filesystem::create_directories(At("folder"));
    std::filesystem::create_symlink(At("file"), At("link"));
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        FileKind kind;
    };
    for (const Case& c :
         {Case{"file", At("file"), FileKind::Regular},
          Case{"link to a file", At("link"), FileKind::Regular},
          Case{"folder", At("folder"), FileKind::Folder}, Case{"fifo", At("fifo"), FileKind::Other},
          Case{"missing", At("missing"), FileKind::None},
          Case{"below a file", At("file/x"), FileKind::None},
          Case{"empty path", "", FileKind::None}})
        EXPECT_EQ(platform::StatusOf(c.path).Kind, c.kind) << c.name;
    EXPECT_EQ(platform::StatusOf(At("link")).Size, 5);
    EXPECT_EQ(platform::StatusOf(At("link")).WriteTime, 1700000000);
}

// The folder carries execute bits at 0755 yet is not executable, so those bits are not enough on
// their own. A plain written file and a missing path are not executable either.
TEST_F(FileStatus, OnlyARegularFileWithTheRightToRunIsExecutable) {
    std::string script = Script("tool");
    WriteFile(At("notes.txt"), "text");
    std::filesystem::create_directories(At("folder"));
    chmod(At("folder").c_str(), 0755);
    EXPECT_TRUE(platform::IsExecutableFile(script));
    EXPECT_FALSE(platform::IsExecutableFile(At("notes.txt")));
    EXPECT_FALSE(platform::IsExecutableFile(At("folder")));
    EXPECT_FALSE(platform::IsExecutableFile(At("missing")));
}

// A folder to save in: 0 where we may make files in it or make it; else why not.
TEST_F(FileStatus, AFolderThatCannotBeWrittenSaysWhy) {
    // A missing chain of folders counts as 0, since it could be made. A file where a folder should
    // be gives ENOTDIR.
    std::filesystem::create_directories(At("conf"));
    chmod(At("conf").c_str(), 0755);
    WriteFile(At("a file"), "");
    EXPECT_EQ(platform::FolderWriteError(At("conf/Settings.ini")), 0);
    EXPECT_EQ(platform::FolderWriteError(At("missing/deeper/Settings.ini")), 0);
    EXPECT_EQ(platform::FolderWriteError(At("a file/conf/Settings.ini")), ENOTDIR);
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // The test's root is opened to 0755 so that nobody can reach conf. Both refusals then come
    // from conf being root's at 0755, the second because the missing folder would have to be made
    // inside conf.
    chmod(root_.Path().c_str(), 0755);
    EXPECT_TRUE(InChild([this] {
        return BecomeNobody() && platform::FolderWriteError(At("conf/Settings.ini")) == EACCES &&
               platform::FolderWriteError(At("conf/missing/Settings.ini")) == EACCES;
    }));
}

// Each case spoils one thing on the way to the file of a clean tree (a folder "conf" holding
// "Settings.ini", below the case's own folder in the test's root; folders 0755, the file 0644,
// all root's) and names what is said about it.
TEST_F(FileStatus, OthersMayChangeAFileTheyOwnOrMayWriteOrReplace) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    // The expected messages name uid 65534 by its passwd name, or by the number when it has none.
    const passwd* nobody = getpwuid(65534);
    const std::string other = nobody ? nobody->pw_name : "65534";
    struct Case {
        const char* name;
        std::function<void(const std::string& base)> spoil;
        const char* file; // from the case's folder
        std::string said; // with {} for the case's folder
    };
    // owner uses lchown, so a link changes its own owner rather than its target's; link makes the
    // symlink with the target text as given, relative to the link's folder.
    auto modeOf = [](const char* path, mode_t mode) {
        return [=](const std::string& base) { chmod((base + path).c_str(), mode); };
    };
    auto owner = [](const char* path) {
        return [=](const std::string& base) { lchown((base + path).c_str(), 65534, 65534); };
    };
    auto link = [](const char* path, const char* target) {
        return
            [=](const std::string& base) { std::filesystem::create_symlink(target, base + path); };
    };
    // As these cases expect, group or world write on the file or on any folder on the way is
    // reported. A sticky world-writable folder is passed over only when it lies above the file's
    // own folder. When the file's folder is missing, the nearest folder that exists is judged as
    // the one that holds it.
    const Case cases[] = {
        {"a clean tree", [](const std::string&) {}, "/conf/Settings.ini", ""},
        {"a missing file",
         [](const std::string& base) { std::remove((base + "/conf/Settings.ini").c_str()); },
         "/conf/Settings.ini", ""},
        {"a file writable by its group", modeOf("/conf/Settings.ini", 0664), "/conf/Settings.ini",
         "the file \"{}/conf/Settings.ini\" is writable by the group root"},
        {"a file writable by every user", modeOf("/conf/Settings.ini", 0646), "/conf/Settings.ini",
         "the file \"{}/conf/Settings.ini\" is writable by every user"},
        {"another user's file", owner("/conf/Settings.ini"), "/conf/Settings.ini",
         "the file \"{}/conf/Settings.ini\" belongs to the user " + other},
        {"a shared folder", modeOf("/conf", 02775), "/conf/Settings.ini",
         "the folder \"{}/conf\" is writable by the group root"},
        {"a sticky folder that holds the file", modeOf("/conf", 01777), "/conf/Settings.ini",
         "the folder \"{}/conf\" is writable by every user"},
        {"a sticky folder above, as /tmp", modeOf("", 01777), "/conf/Settings.ini", ""},
        {"a folder above writable by every user", modeOf("", 0777), "/conf/Settings.ini",
         "the folder \"{}\" is writable by every user"},
        {"another user's folder above", owner(""), "/conf/Settings.ini",
         "the folder \"{}\" belongs to the user " + other},
        {"a missing folder in a sticky one", modeOf("", 01777), "/missing/Settings.ini",
         "the folder \"{}\" is writable by every user"},
        {"root's link into a clean folder", link("/conf/link", "Settings.ini"), "/conf/link", ""},
        {"root's link to a file that others may replace",
         [&](const std::string& base) {
             // The link at the top points into a conf that every user may write, so the complaint
             // is about that folder, found by following the link.
             modeOf("/conf", 0777)(base);
             link("/link", "conf/Settings.ini")(base);
         },
         "/link", "the folder \"{}/conf\" is writable by every user"},
        {"another user's link",
         [&](const std::string& base) {
             link("/conf/link", "Settings.ini")(base);
             owner("/conf/link")(base);
         },
         "/conf/link", "the link \"{}/conf/link\" belongs to the user " + other},
    };
    // Each case gets a fresh folder case1, case2 and so on, so no spoil reaches another case. Its
    // modes are set explicitly before spoiling, so every case starts from the clean tree.
    int n = 0;
    for (const Case& c : cases) {
        std::string base = At("case" + std::to_string(++n));
        WriteFile(base + "/conf/Settings.ini", "[General]\r\n");
        chmod(base.c_str(), 0755);
        chmod((base + "/conf").c_str(), 0755);
        chmod((base + "/conf/Settings.ini").c_str(), 0644);
        c.spoil(base);
        std::string said = c.said;
        // Every "{}" is replaced by the case's folder. For the third case, "{}/conf/Settings.ini"
        // becomes the root's "case3/conf/Settings.ini". An empty expectation stays empty, meaning
        // nothing is said.
        for (size_t at; (at = said.find("{}")) != std::string::npos;)
            said.replace(at, 2, base);
        EXPECT_EQ(platform::WhyOthersMayChange(base + c.file), said) << c.name;
    }
}

} // namespace
