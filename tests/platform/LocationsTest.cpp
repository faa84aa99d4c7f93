// Where an ordinary user's configuration lives without ZELVANE_ROOT: the machine-wide one when it
// is installed, whether or not the user may change it, else the user's own. Each case runs in a
// child with a private view of /var/lib, so the machine's own folders are never touched.
#include "platform/Locations.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

#include <sched.h>
#include <sys/mount.h>

namespace {

// A mount namespace of this process's own, whose mounts never reach the machine's (in a chroot,
// whose root is no mount point, there is none to be had).
bool PrivateMountNamespace() {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class Locations : public RootFixture {
protected:
    // In a mount namespace of its own, with At("varlib") seen as /var/lib, as nobody with the
    // home folder At("home") and no ZELVANE_ROOT.
    bool AsOrdinaryUser(const std::function<bool()>& check) const {
        return InChild([&] {
            return PrivateMountNamespace() &&
                   mount(At("varlib").c_str(), "/var/lib", nullptr, MS_BIND, nullptr) == 0 &&
                   unsetenv("ZELVANE_ROOT") == 0 && setenv("HOME", At("home").c_str(), 1) == 0 &&
                   unsetenv("XDG_DATA_HOME") == 0 && BecomeNobody() && check();
        });
    }
};

TEST_F(Locations, AnInstalledMachineWideConfigurationIsEveryUsersRoot) {
    if (geteuid() != 0 || !InChild(PrivateMountNamespace))
        GTEST_SKIP() << "needs root and a mount namespace of its own";
    std::filesystem::permissions(root_.Path(), std::filesystem::perms::all);
    struct {
        const char* name;
        const char* folder; // created under /var/lib, empty for none
        mode_t mode;
        bool machineWide;
    } cases[] = {
        {"not installed", "", 0, false},
        {"only the maker's folder", "Orvanta", 0777, false},
        {"installed, locked", "Orvanta/Zelvane v1", 02755, true},
        {"installed, shared", "Orvanta/Zelvane v1", 02775, true},
        {"installed, not readable", "Orvanta/Zelvane v1", 0700, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(At("varlib"));
        std::filesystem::create_directories(At("varlib"));
        if (*c.folder) {
            std::filesystem::create_directories(At("varlib/") + c.folder);
            ASSERT_EQ(chmod((At("varlib/") + c.folder).c_str(), c.mode), 0) << c.name;
        }
        std::string expected = c.machineWide ? "" : At("home") + "/.local/share/zelvane";
        EXPECT_TRUE(AsOrdinaryUser([&] {
            return platform::ZelvaneRoot() == expected &&
                   platform::CommonAppDataFolder() == expected + "/var/lib";
        })) << c.name;
    }
}

} // namespace
