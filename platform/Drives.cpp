#include "platform/Drives.h"

#include "platform/HexText.h"
#include "platform/Locations.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace platform {
namespace {

namespace fs = std::filesystem;

struct MountEntry {
    std::string mountPoint;
    std::string type;
    std::string source;
};

constexpr std::array kPseudoTypes{
    "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
    "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
    "mqueue",     "nfsd",        "nsfs",     "proc",     "pstore",  "rpc_pipefs",
    "securityfs", "selinuxfs",   "sysfs",    "tracefs"};
constexpr std::array kNetworkTypes{
    "nfs",         "nfs4",       "cifs",        "smb3",      "smbfs",          "ncpfs",
    "9p",          "afs",        "ceph",        "glusterfs", "lustre",         "davfs",
    "sshfs",       "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.curlftpfs",
    "fuse.gcsfuse"};
constexpr std::array kOpticalTypes{"iso9660", "udf"};
constexpr std::array kRamTypes{"tmpfs", "ramfs"};
// The system's own folders, whose RAM file systems no user mounted.
constexpr std::array kSystemFolders{"/run", "/dev", "/sys", "/proc", "/tmp"};
constexpr std::array kMediaFolders{"/media", "/run/media"};

template <size_t N> bool OneOf(const std::string& type, const std::array<const char*, N>& types) {
    return std::find(types.begin(), types.end(), std::string_view(type)) != types.end();
}

// A file or folder of the system, below ZELVANE_ROOT when that is set and it exists there.
std::string SystemPath(const std::string& path) {
    if (const char* root = std::getenv("ZELVANE_ROOT"); root && *root) {
        std::error_code error;
        std::string planted = JoinPath(root, path);
        if (fs::exists(fs::symlink_status(planted, error)))
            return planted;
    }
    return path;
}

// The path made absolute and lexically normal, without a trailing "/" (but "/" itself).
std::string NormalPath(const std::string& path) {
    if (path.empty())
        return "";
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    std::string normal = (error ? fs::path(path) : absolute).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// True when path is folder or lies below it (both normal).
bool AtOrBelow(const std::string& path, const std::string& folder) {
    return path == folder || folder == "/" ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

template <size_t N>
bool AtOrBelowAny(const std::string& path, const std::array<const char*, N>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const char* folder) { return AtOrBelow(path, folder); });
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// The mount table and fstab write a blank, a tab, a line break and a backslash as \040, \011,
// \012 and \134: the escape's character, or -1 when the four characters are no such escape.
int OctalEscape(std::string_view escape) {
    if (escape[1] > '3' || !IsOctal(escape[1]) || !IsOctal(escape[2]) || !IsOctal(escape[3]))
        return -1;
    return (escape[1] - '0') * 64 + (escape[2] - '0') * 8 + (escape[3] - '0');
}

// udev writes characters that a file name cannot hold (a blank, "/") as \xHH.
int HexEscape(std::string_view escape) {
    if (escape[1] != 'x' || HexDigitValue(escape[2]) < 0 || HexDigitValue(escape[3]) < 0)
        return -1;
    return HexDigitValue(escape[2]) * 16 + HexDigitValue(escape[3]);
}

// The text with each escape of a backslash and three characters that decode reads replaced.
std::string DecodeEscapes(std::string_view text, int (*decode)(std::string_view escape)) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        int c = text[i] == '\\' && i + 3 < text.size() ? decode(text.substr(i, 4)) : -1;
        if (c < 0) {
            decoded += text[i];
        } else {
            decoded += static_cast<char>(c);
            i += 3;
        }
    }
    return decoded;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

// Keeps one entry per mount point: a later mount over the same point hides the earlier one.
void Keep(std::vector<MountEntry>& entries, MountEntry entry) {
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&](const MountEntry& e) { return e.mountPoint == entry.mountPoint; });
    if (same != entries.end())
        *same = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

// A mount table line: id, parent id, major:minor, root, mount point, options, optional
// fields, "-", type, source, super options.
std::vector<MountEntry> MountedFileSystems() {
    std::vector<MountEntry> entries;
    std::ifstream in(SystemPath("/proc/self/mountinfo"));
    for (std::string line; std::getline(in, line);) {
        auto fields = Fields(line);
        auto separator = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || separator == fields.end() || fields.end() - separator < 3)
            continue;
        Keep(entries,
             {NormalPath(DecodeEscapes(fields[4], OctalEscape)),
              DecodeEscapes(separator[1], OctalEscape), DecodeEscapes(separator[2], OctalEscape)});
    }
    return entries;
}

// An fstab line: source, mount point, type, options, ...; swap and entries without a mount
// point are left out.
std::vector<MountEntry> DeclaredFileSystems() {
    std::vector<MountEntry> entries;
    std::ifstream in(SystemPath("/etc/fstab"));
    for (std::string line; std::getline(in, line);) {
        auto fields = Fields(line);
        if (fields.size() < 3 || fields[0].starts_with('#') || !fields[1].starts_with('/') ||
            fields[2] == "swap")
            continue;
        Keep(entries,
             {NormalPath(DecodeEscapes(fields[1], OctalEscape)),
              DecodeEscapes(fields[2], OctalEscape), DecodeEscapes(fields[0], OctalEscape)});
    }
    return entries;
}

bool IsMounted(const std::string& mountPoint, const std::vector<MountEntry>& mounted) {
    return std::any_of(mounted.begin(), mounted.end(),
                       [&](const MountEntry& e) { return e.mountPoint == mountPoint; });
}

std::string FileNameOf(const fs::path& path) {
    return path.filename().string();
}

// The kernel's name of the block device behind a source ("sdb1" for "/dev/sdb1", also through
// links such as /dev/mapper/... or UUID=...); "" when the source is no device.
std::string DeviceName(const std::string& source) {
    fs::path device;
    if (source.starts_with("/dev/"))
        device = SystemPath(source);
    else if (source.starts_with("UUID="))
        device = SystemPath("/dev/disk/by-uuid/" + source.substr(5));
    else
        return "";
    std::error_code error;
    for (int links = 0; links < 8 && fs::is_symlink(device, error); ++links)
        device = (device.parent_path() / fs::read_symlink(device, error)).lexically_normal();
    return FileNameOf(device);
}

std::string ReadFirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A partition has no flag of its own: its disk, one folder up, has it.
bool IsRemovableDevice(const std::string& device) {
    if (device.empty())
        return false;
    std::string folder = SystemPath("/sys/class/block") + "/" + device;
    std::error_code error;
    std::string flag =
        fs::exists(folder + "/removable", error) ? folder + "/removable" : folder + "/../removable";
    return ReadFirstLine(flag) == "1";
}

int DriveTypeOfMounted(const MountEntry& entry) {
    if (OneOf(entry.type, kPseudoTypes))
        return 0;
    if (OneOf(entry.type, kNetworkTypes))
        return DRIVE_REMOTE;
    if (OneOf(entry.type, kOpticalTypes))
        return DRIVE_CDROM;
    if (OneOf(entry.type, kRamTypes))
        return AtOrBelowAny(entry.mountPoint, kSystemFolders) ? 0 : DRIVE_RAMDISK;
    bool belowMedia = std::any_of(kMediaFolders.begin(), kMediaFolders.end(), [&](auto folder) {
        return entry.mountPoint != folder && AtOrBelow(entry.mountPoint, folder);
    });
    std::string device = DeviceName(entry.source);
    if (belowMedia || IsRemovableDevice(device))
        return DRIVE_REMOVABLE;
    return entry.source.starts_with("/dev/") ? DRIVE_FIXED : 0;
}

// The labels that udev knows, by device name.
std::map<std::string, std::string> LabelsByDevice() {
    std::map<std::string, std::string> labels;
    std::error_code error;
    for (const auto& link : fs::directory_iterator(SystemPath("/dev/disk/by-label"), error)) {
        fs::path target = fs::read_symlink(link.path(), error);
        if (!error)
            labels[FileNameOf(target)] = DecodeEscapes(FileNameOf(link.path()), HexEscape);
    }
    return labels;
}

std::string LabelOf(const MountEntry& entry) {
    if (entry.source.starts_with("LABEL="))
        return entry.source.substr(6);
    auto labels = LabelsByDevice();
    if (auto label = labels.find(DeviceName(entry.source)); label != labels.end())
        return label->second;
    return OneOf(entry.type, kNetworkTypes) ? entry.source : "";
}

} // namespace

std::vector<std::string> MountPointsOfType(int driveType) {
    std::vector<std::string> mountPoints;
    if (driveType < DRIVE_NO_ROOT_DIR || driveType > DRIVE_RAMDISK)
        return mountPoints;
    auto mounted = MountedFileSystems();
    if (driveType == DRIVE_NO_ROOT_DIR) {
        for (const MountEntry& entry : DeclaredFileSystems())
            if (!OneOf(entry.type, kPseudoTypes) && !IsMounted(entry.mountPoint, mounted))
                mountPoints.push_back(entry.mountPoint);
        return mountPoints;
    }
    for (const MountEntry& entry : mounted)
        if (DriveTypeOfMounted(entry) == driveType)
            mountPoints.push_back(entry.mountPoint);
    return mountPoints;
}

std::string VolumeLabel(const std::string& mountPoint) {
    std::string wanted = NormalPath(mountPoint);
    for (auto entriesOf : {MountedFileSystems, DeclaredFileSystems}) // fstab only when needed
        for (const MountEntry& entry : entriesOf())
            if (entry.mountPoint == wanted)
                return LabelOf(entry);
    return "";
}

bool DriveReady(const std::string& path) {
    std::string wanted = NormalPath(path);
    if (wanted.empty() || !IsMounted(wanted, MountedFileSystems()))
        return false;
    std::error_code error;
    fs::directory_iterator entries(wanted, error);
    return !error;
}

bool AwaitsMount(const std::string& path) {
    std::string wanted = NormalPath(path);
    auto mounted = MountedFileSystems();
    auto declared = DeclaredFileSystems();
    return std::any_of(declared.begin(), declared.end(), [&](const MountEntry& entry) {
        return AtOrBelow(wanted, entry.mountPoint) && !IsMounted(entry.mountPoint, mounted);
    });
}

} // namespace platform
