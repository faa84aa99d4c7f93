// Drives on Linux. Linux has no drive letters: a drive is a mount point. What is mounted now comes
// from the kernel's mount table (/proc/self/mountinfo), what is declared to be mounted from
// /etc/fstab, labels from /dev/disk/by-label and the removable flag of block devices from /sys.
// With ZELVANE_ROOT set, each of these is read below the root when it exists there (tests plant
// their own), else from the system. The free functions read everything anew on every call; a
// DriveTable reads it once.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// The Windows drive types; a mount point has one of 1 to 6, or is no drive at all.
enum DriveType : int {
    DRIVE_NO_ROOT_DIR = 1, // declared in fstab, nothing mounted there now
    DRIVE_REMOVABLE = 2,   // a removable block device, or a mount below /media or /run/media
    DRIVE_FIXED = 3,       // another local file system on a block device
    DRIVE_REMOTE = 4,      // a network file system (nfs, cifs, sshfs, ...)
    DRIVE_CDROM = 5,       // iso9660 or udf
    DRIVE_RAMDISK = 6,     // tmpfs or ramfs that a user mounted (outside /run, /dev, /sys, ...)
};

// The mount points of the drives of the type, each once, in the order of the mount table (for
// type 1, of fstab). Pseudo file systems (proc, sysfs, cgroup, ...) are never drives.
std::vector<std::string> MountPointsOfType(int driveType);

// The label of the file system at the mount point, mounted or declared: its own label where the
// system knows one, else its remote source ("server:/export", "//server/share"), else "".
std::string VolumeLabel(const std::string& mountPoint);

// One reading of the mount table, fstab and the labels, for a list of many drives: it answers
// for every type and every label without reading the tables again.
class DriveTable {
public:
    DriveTable();
    ~DriveTable();
    DriveTable(const DriveTable&) = delete;
    DriveTable& operator=(const DriveTable&) = delete;

    // As the free functions of the same names.
    std::vector<std::string> MountPointsOfType(int driveType) const;
    std::string VolumeLabel(const std::string& mountPoint) const;

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

// True when a file system is mounted at the path and its root folder can be read. The process's
// root "/" is always mounted, listed or not (in a chroot the kernel lists no mount outside it).
bool DriveReady(const std::string& path);

// True when a mount point declared in fstab at or above the path has nothing mounted now, so
// that a folder there is only the empty folder under the mount point.
bool AwaitsMount(const std::string& path);

} // namespace platform
