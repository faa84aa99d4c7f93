/*
 * Walks a path one name at a time, opening each name O_PATH without following it. Open splits the
 * path and hands each name to Step, which passes a folder straight on. For a link, Step asks
 * Follow, which checks the link's owner and the folder holding it and reads the target, and then
 * runs Open again from that folder. The link count lives in the walker and is never reset, so it
 * covers every call made on one FolderWalk.
 */
#include "platform/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// The most links followed on one walk, as the kernel's own limit.
constexpr int kMostLinks = 40;
// A folder on the way, only passed through.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// A name on the way, opened to be looked at: a link is opened itself.
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

} // namespace

int ReadLink(int link, std::string& target) {
    char text[PATH_MAX];
    // An empty name reads the link that the O_PATH descriptor itself holds; a result that fills
    // the whole buffer may be cut short, so it counts as too long.
    ssize_t size = readlinkat(link, "", text, sizeof text);
    if (size <= 0 || static_cast<size_t>(size) == sizeof text)
        return size < 0 ? errno : size == 0 ? ENOENT : ENAMETOOLONG;
    target.assign(text, static_cast<size_t>(size));
    return 0;
}

Descriptor FolderWalk::Open(int at, const std::string& path) {
    Descriptor folder(openat(at, path.starts_with('/') ? "/" : ".", kFolderFlags));
    if (!folder.valid())
        Fail(errno);
    for (size_t start = 0; folder.valid() && start < path.size();) {
        // npos at the last name is clamped to the size: for "a/b", "a" sets start to 2 and "b"
        // sets it to 4, which ends the loop.
        size_t slash = std::min(path.find('/', start), path.size());
        std::string name = path.substr(start, slash - start);
        start = slash + 1;
        if (!name.empty() && name != ".")
            folder = Step(folder.get(), name);
    }
    return folder;
}

bool FolderWalk::Follow(int folder, int link, const struct stat& info, const std::string& name,
                        std::string& next) {
    const bool isLink = S_ISLNK(info.st_mode);
    if (isLink && info.st_uid != linkOwner_ && info.st_uid != 0) {
        Fail(EPERM, name, info.st_uid);
        return false;
    }
    if (isLink && OthersChange(folder, info.st_uid)) {
        Fail(EPERM, name, std::nullopt, true);
        return false;
    }
    // Names that are no link count too, so a name swapped back and forth still ends the walk.
    if (++links_ > kMostLinks) {
        Fail(ELOOP);
        return false;
    }
    if (!isLink) {
        next = name;
        return true;
    }
    if (int error = ReadLink(link, next); error != 0) {
        Fail(error);
        return false;
    }
    return true;
}

Descriptor FolderWalk::Step(int folder, const std::string& name) {
    Descriptor next(openat(folder, name.c_str(), kLookFlags));
    // EEXIST means the folder appeared meanwhile; either way the name is opened again and looked
    // at.
    if (!next.valid() && errno == ENOENT && make_ &&
        (mkdirat(folder, name.c_str(), folderMode_) == 0 || errno == EEXIST))
        next.reset(openat(folder, name.c_str(), kLookFlags));
    struct stat info {};
    if (!next.valid()) {
        Fail(errno, name);
        return next;
    }
    if (fstat(next.get(), &info) != 0) {
        Fail(errno);
        return Descriptor();
    }
    if (S_ISDIR(info.st_mode))
        return next;
    std::string target;
    if (!S_ISLNK(info.st_mode))
        Fail(ENOTDIR, name);
    else if (Follow(folder, next.get(), info, name, target))
        return Open(folder, target);
    return Descriptor();
}

void FolderWalk::Fail(int error, const std::string& name, std::optional<uid_t> linkOwner,
                      bool openFolder) {
    failure_ = {error, name, linkOwner, openFolder};
}

bool FolderWalk::OthersChange(int folder, uid_t linkOwner) const {
    struct stat info {};
    if (fstat(folder, &info) != 0)
        return true;
    if (info.st_uid != 0 && info.st_uid != linkOwner_ && info.st_uid != linkOwner)
        return true;
    // A folder that its group or everyone may write passes only when it is sticky: 01777 passes,
    // 0775 does not.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
}

} // namespace platform
