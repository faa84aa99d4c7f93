// Drives as mount points, read from a mount table, an fstab, udev's label links and the block
// devices' removable flags that each test plants below its root: nothing is mounted.
#include "platform/Drives.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/SystemTools.h"
#include "tests/support/RootFixture.h"

#include <filesystem>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

// SetUp always plants empty udev link folders, /sys/class/block and an empty fstab. A test that
// plants no mount table therefore still reads the system's own one, while the fstab it reads is
// always the planted file.
class Drives : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        fs::create_directories(At("dev/disk/by-label"));
        fs::create_directories(At("dev/disk/by-uuid"));
        fs::create_directories(At("sys/class/block"));
        WriteFile(At("etc/fstab"), "");
    }

    // A line of the mount table, with the mount point and source written as the kernel does.
    void Mount(const std::string& mountPoint, const std::string& type, const std::string& source) {
        // mountId_ counts the lines and serves as both the mount ID and the minor device number,
        // so no two lines share either.
        std::string id = std::to_string(++mountId_);
        // Fields as in mountinfo: ID, parent, major:minor, root, mount point, options, an optional
        // field, "-", type, source, super options. The mount point and source must come already
        // escaped, as "\040" for a space.
        mountTable_ += id + " 1 8:" + id + " / " + mountPoint + " rw,relatime shared:1 - " + type +
                       " " + source + " rw\n";
        // The whole table is rewritten on each call, in the order of the calls, so a later line
        // for the same point comes last, as the nfs mount over "/mnt/over" does.
        WriteFile(At("proc/self/mountinfo"), mountTable_);
    }
    void Declare(const std::string& line) {
        // The fstab is kept whole and rewritten the same way, so its lines keep the order in which
        // they were declared.
        fstab_ += line + "\n";
        WriteFile(At("etc/fstab"), fstab_);
    }
    void Link(const std::string& link, const std::string& target) {
        fs::create_directories(fs::path(At(link)).parent_path());
        fs::create_symlink(target, At(link));
    }
    // A disk with a partition, as /sys shows them: the flag sits on the disk.
    void BlockDevice(const std::string& disk, const std::string& partition, bool removable) {
        // The partition's folder sits inside the disk's, and the removable flag is written only on
        // the disk. The reader therefore has to look one level above the partition that
        // /sys/class/block links to.
        fs::create_directories(At("sys/devices/pci0/" + disk + "/" + partition));
        WriteFile(At("sys/devices/pci0/" + disk + "/removable"), removable ? "1\n" : "0\n");
        Link("sys/class/block/" + partition, "../../devices/pci0/" + disk + "/" + partition);
    }

    // A machine with one drive of every kind, and the file systems that are no drives.
    void PlantMachine() {
        Mount("/", "ext4", "/dev/vda");
        Mount("/proc", "proc", "proc");
        Mount("/sys/fs/cgroup", "cgroup2", "cgroup2");
        Mount("/dev/shm", "tmpfs", "tmpfs");
        Mount("/run/user/1000", "tmpfs", "tmpfs");
        Mount("/srv/scratch", "tmpfs", "tmpfs");
        Mount("/mnt/nfs", "nfs4", "server:/export");
        Mount("/mnt/share", "cifs", "//server/share");
        Mount("/home/u/remote", "fuse.sshfs", "u@host:/");
        Mount("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse");
        Mount("/media/u/STICK", "vfat", "/dev/sdc1");
        Mount("/mnt/usb", "ext4", "/dev/sdd1");
        Mount("/mnt/cd", "iso9660", "/dev/sr0");
        Mount("/mnt/data\\040disk", "ext4", "/dev/sdb1");
        Mount("/mnt/over", "ext4", "/dev/sde1");
        Mount("/mnt/over", "nfs", "srv:/x");
        BlockDevice("sdd", "sdd1", true);
        BlockDevice("sdb", "sdb1", false);
        Declare("# <file system> <mount point> <type> <options> <dump> <pass>");
        // Of the declared lines, those at "/", swap "none", proc and sysfs are expected among no
        // unmounted drives; "/mnt/nas/" is expected back without its trailing slash.
        Declare("/dev/vda / ext4 defaults 0 1");
        Declare("LABEL=Backup /mnt/backup ext4 noauto 0 2");
        Declare("nas:/vol\t/mnt/nas/\tnfs\tdefaults\t0 0");
        Declare("UUID=1234 /mnt/late\\040one ext4 defaults 0 2");
        Declare("/dev/sdz2 none swap sw 0 0");
        Declare("proc /proc proc defaults 0 0");
        Declare("sysfs /sys sysfs defaults 0 0");
        // The link name keeps udev's "\x20" escape for the space, which is expected to read back
        // as "Data Disk". sdf1 is reached both by UUID 1234 and by the label Late, which is how
        // "/mnt/late one" gets its label.
        Link("dev/disk/by-label/Data\\x20Disk", "../../sdb1");
        Link("dev/disk/by-label/Late", "../../sdf1");
        Link("dev/disk/by-uuid/1234", "../../sdf1");
    }

    std::string mountTable_;
    std::string fstab_;
    int mountId_ = 0;
};

// Types as numbered here: 1 declared but unmounted, 2 removable, 3 fixed, 4 network, 5 optical, 6
// RAM, while 0 and 7 give nothing. Each list is expected in the order its points were planted,
// with "\040" read back as a space.
TEST_F(Drives, EachMountPointHasTheTypeOfItsFileSystem) {
    PlantMachine();
    struct Case {
        const char* name;
        int type;
        std::vector<std::string> mountPoints;
    };
    for (const Case& c : {
             Case{"declared, not mounted", 1, {"/mnt/backup", "/mnt/nas", "/mnt/late one"}},
             Case{"removable", 2, {"/media/u/STICK", "/mnt/usb"}},
             Case{"fixed", 3, {"/", "/mnt/data disk"}},
             Case{"network, the last mount over a point",
                  4,
                  {"/mnt/nfs", "/mnt/share", "/home/u/remote", "/mnt/over"}},
             Case{"optical", 5, {"/mnt/cd"}},
             Case{"RAM outside the system's folders", 6, {"/srv/scratch"}},
             Case{"no such type", 0, {}},
             Case{"no such type", 7, {}},
         })
        EXPECT_EQ(SystemTools::DriveLettersOfType(c.type), c.mountPoints) << c.name;
}

// A local file system's label comes from the by-label link that resolves to its device, while a
// network mount reports its source. A declared but unmounted point uses fstab's LABEL=, the label
// of its UUID's device, or its source. "/" and an unknown path give "".
TEST_F(Drives, LabelIsTheFileSystemsOwnElseTheRemoteSource) {
    PlantMachine();
    struct Case {
        const char* mountPoint;
        const char* label;
    };
    for (const Case& c :
         {Case{"/mnt/data disk", "Data Disk"}, Case{"/mnt/nfs", "server:/export"},
          Case{"/mnt/nfs/", "server:/export"}, Case{"/mnt/share", "//server/share"}, Case{"/", ""},
          Case{"/mnt/backup", "Backup"}, Case{"/mnt/nas", "nas:/vol"},
          Case{"/mnt/late one", "Late"}, Case{"/nowhere", ""}})
        EXPECT_EQ(platform::VolumeLabel(c.mountPoint), c.label) << c.mountPoint;
}

// udev can write any byte as \xHH, a NUL too; the label ends there.
TEST_F(Drives, ALabelEndsAtANul) {
    Mount("/mnt/odd", "ext4", "/dev/sdg1");
    // The link name holds udev's escape for a NUL byte; the label is expected to stop there and
    // drop "Tail".
    Link("dev/disk/by-label/Odd\\x00Tail", "../../sdg1");
    EXPECT_EQ(CoreTools::StripNulls(platform::VolumeLabel("/mnt/odd")), "Odd");
}

TEST_F(Drives, WithoutAPlantedTableTheSystemsOwnIsRead) {
    EXPECT_THAT(SystemTools::DriveLettersOfType(1), IsEmpty()); // the planted fstab is empty
    EXPECT_TRUE(platform::DriveReady("/"));
}

// In a chroot the kernel lists no mount outside the process's root, so "/" is not in the table.
TEST_F(Drives, TheRootIsMountedWhereTheTableLeavesItOut) {
    // The table lists only /srv/data, yet fstab's "/" is expected to count as mounted: it is ready
    // and is not among the declared but unmounted drives. /srv/share is declared nowhere, so it
    // awaits nothing.
    Mount("/srv/data", "ext4", "/dev/sdb1");
    Declare("/dev/vda / ext4 defaults 0 1");
    EXPECT_TRUE(platform::DriveReady("/"));
    EXPECT_FALSE(platform::AwaitsMount("/srv/share"));
    EXPECT_THAT(SystemTools::DriveLettersOfType(1), IsEmpty());
}

// Ready needs a line in the table and a readable root folder. "empty mount point" exists but is
// not mounted, "gone" is mounted but has no folder, and "media" only holds mount points. The
// dotted line matches "media/dotted", and a trailing slash on the asked path makes no difference,
// as does the empty path, which is never ready.
TEST_F(Drives, ADriveIsReadyWhenMountedAndItsRootCanBeRead) {
    fs::create_directories(At("media/stick one"));
    fs::create_directories(At("media/empty mount point"));
    fs::create_directories(At("media/dotted"));
    Mount(At("media/stick\\040one"), "vfat", "/dev/sdc1");
    Mount(At("media/./dotted/"), "vfat", "/dev/sde1"); // not as the kernel writes it
    Mount(At("media/gone"), "vfat", "/dev/sdd1");
    struct Case {
        std::string path;
        bool ready;
    };
    for (const Case& c :
         {Case{At("media/stick one"), true}, Case{At("media/stick one/"), true},
          Case{At("media/dotted"), true}, Case{At("media/empty mount point"), false},
          Case{At("media/gone"), false}, Case{At("media"), false}, Case{"", false}})
        EXPECT_EQ(platform::DriveReady(c.path), c.ready) << c.path;
}

// A path awaits a mount when it is, or lies below, a point that is declared but not mounted. ".."
// is expected to be resolved first. "/srv/waiting", "/srv" and "/srv/waiting here2" only share the
// text of the point without lying at or below it.
TEST_F(Drives, AFolderAwaitsTheMountOfADeclaredMountPointAtOrAboveIt) {
    Mount("/", "ext4", "/dev/vda");
    Mount("/srv/mounted", "nfs", "a:/b");
    Declare("/dev/vda / ext4 defaults 0 1");
    Declare("a:/b /srv/mounted nfs defaults 0 0");
    Declare("c:/d /srv/waiting\\040here nfs defaults 0 0");
    struct Case {
        const char* path;
        bool awaits;
    };
    for (const Case& c :
         {Case{"/srv/waiting here", true}, Case{"/srv/waiting here/a/b", true},
          Case{"/srv/waiting here/../mounted", false}, Case{"/srv/waiting", false},
          Case{"/srv/waiting here2", false}, Case{"/srv/mounted/x", false}, Case{"/srv", false}})
        EXPECT_EQ(platform::AwaitsMount(c.path), c.awaits) << c.path;
}

} // namespace
