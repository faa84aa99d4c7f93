#include "platform/FileStatus.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The most links followed from one path, as the kernel's own limit.
constexpr int kMostLinks = 40;

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    return S_ISDIR(mode) ? FileKind::Folder : FileKind::Other;
}

std::string ParentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string JoinName(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The names between the slashes of a path.
std::deque<std::string> PartsOf(const std::string& path) {
    std::deque<std::string> parts;
    for (size_t start = 0; start < path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The name of a user or a group (found with getpwuid_r or getgrgid_r), or its number where the
// system knows none.
template <typename Entry, typename Id>
std::string NameOf(Id id, int (*find)(Id, Entry*, char*, size_t, Entry**), char* Entry::*name) {
    Entry entry{};
    Entry* found = nullptr;
    char buffer[4096];
    if (find(id, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->*name;
    return std::to_string(id);
}

// A folder, link or file passed on the way to a file, and what lstat says of it.
struct WayEntry {
    std::string path;
    struct stat info;
};

struct Way {
    std::vector<WayEntry> entries; // from "/" on, in the order they were passed
    std::string holder;            // the folder that holds the file, or would
    int error = 0; // why the way ends early: ENOENT or ENOTDIR where a part is missing
};

// Puts the names of the link's target before the rest of the way; a target from "/" starts from
// there. False, with the error in way, when the link cannot be read.
bool FollowLink(const std::string& link, std::deque<std::string>& rest, Way& way) {
    char target[PATH_MAX];
    ssize_t size = readlink(link.c_str(), target, sizeof target);
    if (size < 0 || static_cast<size_t>(size) == sizeof target) {
        way.error = size < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    std::string text(target, static_cast<size_t>(size));
    std::deque<std::string> parts = PartsOf(text);
    rest.insert(rest.begin(), parts.begin(), parts.end());
    if (text.starts_with('/'))
        way.holder = "/";
    return true;
}

// Follows path one name at a time, as the kernel does, keeping every entry passed.
Way WayTo(const std::string& path) {
    Way way;
    auto visit = [&way](const std::string& entry) {
        struct stat info {};
        if (lstat(entry.c_str(), &info) != 0) {
            way.error = errno;
            return false;
        }
        way.entries.push_back({entry, info});
        return true;
    };
    std::error_code error;
    std::deque<std::string> rest = PartsOf(
        path.starts_with('/') ? path : JoinName(std::filesystem::current_path(error), path));
    way.holder = "/";
    int links = 0;
    if (!visit("/"))
        return way;
    while (!rest.empty()) {
        std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            way.holder = ParentOf(way.holder);
            continue;
        }
        std::string entry = JoinName(way.holder, name);
        if (!visit(entry))
            return way;
        const struct stat& info = way.entries.back().info;
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMostLinks) {
                way.error = ELOOP;
                return way;
            }
            if (!FollowLink(entry, rest, way))
                return way;
        } else if (S_ISDIR(info.st_mode)) {
            way.holder = entry;
        } else if (!rest.empty()) {
            way.error = ENOTDIR;
            return way;
        }
    }
    return way;
}

// What lets others change the entry: "" when nothing does. Only the file and the folder that
// holds it are strict; a sticky folder above them lets others add their own entries only.
std::string Weakness(const WayEntry& entry, bool strict) {
    const struct stat& info = entry.info;
    std::string what = std::string(S_ISDIR(info.st_mode)   ? "the folder \""
                                   : S_ISLNK(info.st_mode) ? "the link \""
                                                           : "the file \"") +
                       entry.path + "\"";
    if (info.st_uid != 0 && info.st_uid != geteuid())
        return what + " belongs to the user " + UserName(info.st_uid);
    if (S_ISLNK(info.st_mode) || (!strict && (info.st_mode & S_ISVTX)))
        return "";
    if (info.st_mode & S_IWOTH)
        return what + " is writable by every user";
    if (info.st_mode & S_IWGRP)
        return what + " is writable by the group " + GroupName(info.st_gid);
    return "";
}

// Whether the group is our effective group or one of our supplementary groups.
bool InGroup(gid_t group) {
    return getegid() == group || group_member(group) != 0;
}

} // namespace

std::string UserName(uid_t user) {
    return NameOf(user, getpwuid_r, &passwd::pw_name);
}

std::string GroupName(gid_t group) {
    return NameOf(group, getgrgid_r, &group::gr_name);
}

FileStatus StatusOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return {};
    return {KindOf(info.st_mode), info.st_size, info.st_mtime};
}

bool IsExecutableFile(const std::string& path) {
    return StatusOf(path).Kind == FileKind::Regular && access(path.c_str(), X_OK) == 0;
}

int FolderWriteError(const std::string& path) {
    std::string folder = ParentOf(path);
    struct stat info {};
    while (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || folder == "/" || folder == ".")
            return errno;
        folder = ParentOf(folder);
    }
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool ClosedToItsGroup(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
        !(info.st_mode & S_ISGID) || (info.st_mode & S_IWGRP) || !InGroup(info.st_gid))
        return false;
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::string WhyOthersMayChange(const std::string& path) {
    Way way = WayTo(path);
    if (way.error != 0 && way.error != ENOENT && way.error != ENOTDIR)
        return "the path \"" + path +
               "\" cannot be followed: " + std::generic_category().message(way.error);
    for (const WayEntry& entry : way.entries) {
        bool file = !S_ISDIR(entry.info.st_mode) && !S_ISLNK(entry.info.st_mode);
        if (std::string why = Weakness(entry, file || entry.path == way.holder); !why.empty())
            return why;
    }
    return "";
}

} // namespace platform
