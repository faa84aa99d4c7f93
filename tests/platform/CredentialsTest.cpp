// The credentials file's mode: owner-only in a user's own configuration, readable by the folder's
// group as well in the machine-wide one (a set-group-ID folder), and a member of that group
// replacing the administrator's file.
#include "platform/Credentials.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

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

} // namespace
