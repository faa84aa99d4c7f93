// What a path names, and whether it may be run.
#include "platform/FileStatus.h"
#include "tests/support/RootFixture.h"

#include <sys/stat.h>
#include <utime.h>

namespace {

using platform::FileKind;
using FileStatus = RootFixture;

TEST_F(FileStatus, TellsKindSizeAndWriteTime) {
    WriteFile(At("file"), "12345");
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

} // namespace
