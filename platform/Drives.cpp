#include "platform/Drives.h"

#include "platform/HexText.h"
#include "platform/Locations.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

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

bool IsSpace(char c) {
    return c == ' ';
}

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A line's fields one by one, as views into it, between runs of separators.
template <bool (*IsSeparator)(char)> class FieldReader {
public:
    explicit FieldReader(std::string_view line) : line_(line) {}
    // The next field; empty after the last.
    std::string_view Next() {
        while (at_ < line_.size() && IsSeparator(line_[at_]))
            ++at_;
        size_t start = at_;
        while (at_ < line_.size() && !IsSeparator(line_[at_]))
            ++at_;
        return line_.substr(start, at_ - start);
    }

private:
    std::string_view line_;
    size_t at_ = 0;
};

// The field with its escapes decoded; most fields have none and are copied as they are.
std::string Decoded(std::string_view field) {
    return field.find('\\') == std::string_view::npos ? std::string(field)
                                                      : DecodeEscapes(field, OctalEscape);
}

// True when a mount point field must be decoded or normalized before it compares: it holds an
// escape, or it is not as the kernel writes it, absolute and normal ("//", "/." or a trailing
// "/" in it). A few normal ones ("/.hidden") are taken for others, which only costs them a
// normalization.
bool NeedsDecoding(std::string_view path) {
    if (!path.starts_with('/') || (path.size() > 1 && path.ends_with('/')) || path.ends_with('\\'))
        return true;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i] == '\\' || (path[i] == '/' && (path[i + 1] == '/' || path[i + 1] == '.')))
            return true;
    return false;
}

std::string MountPointOf(std::string_view field) {
    return NeedsDecoding(field) ? NormalPath(Decoded(field)) : std::string(field);
}

// The whole file, read to its end: the kernel's tables have no size to ask for.
std::string ReadToEnd(const std::string& file) {
    constexpr size_t kChunk = 1 << 16;
    std::string text;
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    for (ssize_t got = 1; got != 0;) {
        size_t at = text.size();
        text.resize(at + kChunk);
        got = read(fd, text.data() + at, kChunk);
        text.resize(at + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno != EINTR)
            break;
    }
    close(fd);
    return text;
}

// Calls take(line) for each line of the file.
template <typename Take> void ForEachLine(const std::string& file, Take take) {
    std::string text = ReadToEnd(SystemPath(file));
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        take(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
}

// A mount table line: id, parent id, major:minor, root, mount point, options, optional
// fields, "-", type, source, super options, separated by one blank (the kernel escapes blanks
// in fields). Calls take(mount point, type, source) for each well-formed line, the fields still
// escaped; the super options, long for overlays, are never looked at.
template <typename Take> void ForEachMount(Take take) {
    ForEachLine("/proc/self/mountinfo", [&](std::string_view line) {
        FieldReader<IsSpace> fields(line);
        for (int skipped = 0; skipped < 4; ++skipped)
            fields.Next();
        std::string_view mountPoint = fields.Next();
        for (std::string_view field = fields.Next(); !field.empty() && field != "-";)
            field = fields.Next();
        std::string_view type = fields.Next();
        std::string_view source = fields.Next();
        if (!mountPoint.empty() && !source.empty())
            take(mountPoint, type, source);
    });
}

// Mounted or declared file systems, one entry per mount point in the order of the table: a
// later mount over the same point hides the earlier one.
class MountTable {
public:
    void Keep(MountEntry entry) {
        auto [at, added] = index_.try_emplace(entry.mountPoint, entries_.size());
        if (added)
            entries_.push_back(std::move(entry));
        else
            entries_[at->second] = std::move(entry);
    }
    const std::vector<MountEntry>& Entries() const { return entries_; }
    const MountEntry* Find(const std::string& mountPoint) const {
        auto at = index_.find(mountPoint);
        return at == index_.end() ? nullptr : &entries_[at->second];
    }

private:
    std::vector<MountEntry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

MountTable MountedFileSystems() {
    MountTable table;
    ForEachMount([&](std::string_view mountPoint, std::string_view type, std::string_view source) {
        table.Keep({MountPointOf(mountPoint), Decoded(type), Decoded(source)});
    });
    return table;
}

// An fstab line: source, mount point, type, options, ...; swap and entries without a mount
// point are left out.
MountTable DeclaredFileSystems() {
    MountTable table;
    ForEachLine("/etc/fstab", [&](std::string_view line) {
        FieldReader<IsBlank> fields(line);
        std::string_view source = fields.Next();
        std::string_view mountPoint = fields.Next();
        std::string_view type = fields.Next();
        if (type.empty() || source.starts_with('#') || !mountPoint.starts_with('/') ||
            type == "swap")
            return;
        table.Keep({NormalPath(Decoded(mountPoint)), Decoded(type), Decoded(source)});
    });
    return table;
}

// The process's root is mounted even where the table leaves it out: in a chroot the kernel
// lists no mount outside the root.
bool IsRoot(const std::string& mountPoint) {
    return mountPoint == "/";
}

bool IsMounted(const std::string& mountPoint, const MountTable& mounted) {
    return IsRoot(mountPoint) || mounted.Find(mountPoint) != nullptr;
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

std::string LabelOf(const MountEntry& entry, const std::map<std::string, std::string>& labels) {
    if (entry.source.starts_with("LABEL="))
        return entry.source.substr(6);
    if (auto label = labels.find(DeviceName(entry.source)); label != labels.end())
        return label->second;
    return OneOf(entry.type, kNetworkTypes) ? entry.source : "";
}

// True when the mount table's field names the mount point (normal). Decoding and normalizing
// never lengthen an absolute path, so a shorter one is no match.
bool SameMountPoint(std::string_view field, const std::string& mountPoint) {
    if (field == mountPoint)
        return true;
    if (field.starts_with('/') && field.size() < mountPoint.size())
        return false;
    return NeedsDecoding(field) && MountPointOf(field) == mountPoint;
}

// The mount points among those given (normal) that have nothing mounted now, from one
// reading of the mount table.
std::vector<std::string> NotMounted(std::vector<std::string> mountPoints) {
    std::erase_if(mountPoints, IsRoot);
    if (mountPoints.empty())
        return mountPoints;
    ForEachMount([&](std::string_view field, std::string_view, std::string_view) {
        std::erase_if(mountPoints, [&](const std::string& mountPoint) {
            return SameMountPoint(field, mountPoint);
        });
    });
    return mountPoints;
}

} // namespace

struct DriveTable::Tables {
    MountTable mounted;
    std::vector<int> mountedTypes; // of each mounted entry, in the same order
    MountTable declared;
    std::map<std::string, std::string> labels;
};

DriveTable::DriveTable()
    : tables_(std::make_unique<Tables>(
          Tables{MountedFileSystems(), {}, DeclaredFileSystems(), LabelsByDevice()})) {
    for (const MountEntry& entry : tables_->mounted.Entries())
        tables_->mountedTypes.push_back(DriveTypeOfMounted(entry));
}

DriveTable::~DriveTable() = default;

std::vector<std::string> DriveTable::MountPointsOfType(int driveType) const {
    std::vector<std::string> mountPoints;
    if (driveType < DRIVE_NO_ROOT_DIR || driveType > DRIVE_RAMDISK)
        return mountPoints;
    if (driveType == DRIVE_NO_ROOT_DIR) {
        for (const MountEntry& entry : tables_->declared.Entries())
            if (!OneOf(entry.type, kPseudoTypes) && !IsMounted(entry.mountPoint, tables_->mounted))
                mountPoints.push_back(entry.mountPoint);
        return mountPoints;
    }
    const auto& entries = tables_->mounted.Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (tables_->mountedTypes[i] == driveType)
            mountPoints.push_back(entries[i].mountPoint);
    return mountPoints;
}

std::string DriveTable::VolumeLabel(const std::string& mountPoint) const {
    std::string wanted = NormalPath(mountPoint);
    for (const MountTable* table : {&tables_->mounted, &tables_->declared})
        if (const MountEntry* entry = table->Find(wanted))
            return LabelOf(*entry, tables_->labels);
    return "";
}

std::vector<std::string> MountPointsOfType(int driveType) {
    return DriveTable().MountPointsOfType(driveType);
}

std::string VolumeLabel(const std::string& mountPoint) {
    return DriveTable().VolumeLabel(mountPoint);
}

bool DriveReady(const std::string& path) {
    std::string wanted = NormalPath(path);
    if (wanted.empty() || !NotMounted({wanted}).empty())
        return false;
    std::error_code error;
    fs::directory_iterator entries(wanted, error);
    return !error;
}

bool AwaitsMount(const std::string& path) {
    std::string wanted = NormalPath(path);
    MountTable declared = DeclaredFileSystems();
    std::vector<std::string> above;
    for (const MountEntry& entry : declared.Entries())
        if (AtOrBelow(wanted, entry.mountPoint))
            above.push_back(entry.mountPoint);
    return !NotMounted(std::move(above)).empty();
}

} // namespace platform
