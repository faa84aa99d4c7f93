#include "platform/AccessSteps.h"

#include "platform/FileStatus.h"
#include "platform/FileStore.h"
#include "platform/FolderWalk.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <span>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

// Opening never follows a link and never takes a terminal. It waits only where that is wanted:
// for a regular file, whose opening waits for nothing but another process's lease.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
// A file gets read and write bits only.
constexpr mode_t kFileBits = 0666;
// Where the kernel keeps an access ACL and a folder's default ACL.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

std::string ErrorText(int error) {
    return std::strerror(error);
}

// What is at name in folder, looked at without following a link (a link is opened itself).
struct Entry {
    Descriptor fd;
    struct stat info {};
    bool missing = false;
};

bool LookAt(int folder, const std::string& name, Entry& entry, std::string& reason) {
    entry.fd = Descriptor(openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.fd.valid()) {
        entry.missing = errno == ENOENT;
        reason = ErrorText(errno);
        return entry.missing;
    }
    if (fstat(entry.fd.get(), &entry.info) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    return true;
}

// Opens name in folder with flags, without following a link, when it is still what entry saw.
Descriptor OpenSeen(int folder, const std::string& name, int flags, const Entry& entry,
                    std::string& reason) {
    Descriptor fd(openat(folder, name.c_str(), flags | kOpenFlags));
    struct stat info {};
    if (!fd.valid() || fstat(fd.get(), &info) != 0) {
        reason = ErrorText(errno);
        return Descriptor();
    }
    if (info.st_dev != entry.info.st_dev || info.st_ino != entry.info.st_ino) {
        reason = "it changed while it was looked at";
        return Descriptor();
    }
    return fd;
}

std::string LinkRemovedText(const std::string& path, uid_t owner) {
    return path + ": the link of the user " + UserName(owner) + " is removed";
}

// Why a walk stopped, as said: "\"<name>\" is a link of the user <user>", "\"<name>\" is not a
// folder", "\"<name>\": <why>", or why alone where no one name is to blame.
std::string WalkFailureText(const WalkFailure& failure) {
    const std::string name = "\"" + failure.name + "\"";
    if (failure.linkOwner)
        return name + " is a link of the user " + UserName(*failure.linkOwner);
    if (failure.name.empty())
        return ErrorText(failure.error);
    return failure.error == ENOTDIR ? name + " is not a folder"
                                    : name + ": " + ErrorText(failure.error);
}

// Why what is at a place is moved aside: the kind in its new name, and what is said.
struct Aside {
    const char* kind;
    std::string what;
};

const Aside kTooLarge{"too-large", "larger than 1 MiB"};

// Why what a file's place holds (not a link) is not copied.
std::optional<Aside> NotCopied(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return Aside{"not-a-file", "not a regular file"};
    if (info.st_nlink > 1)
        return Aside{"more-names", "a file with more than one name"};
    if (static_cast<size_t>(info.st_size) > kLargestFile)
        return kTooLarge;
    return std::nullopt;
}

std::optional<Aside> NotAFolder(const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return std::nullopt;
    return Aside{"not-a-folder", "not a folder"};
}

// Moves what is at name in folder aside, as "<name>.<kind>.XXXXXX", and says so.
bool MoveAside(int folder, const std::string& name, const std::string& path, const Aside& aside,
               const SayLine& say, std::string& reason) {
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
        std::string moved = TemporaryName(name + "." + aside.kind + ".");
        if (renameat2(folder, name.c_str(), folder, moved.c_str(), RENAME_NOREPLACE) == 0) {
            say(path + ": " + aside.what + ", moved aside to \"" + moved + "\"");
            return true;
        }
        if (errno != EEXIST) {
            reason = ErrorText(errno);
            return false;
        }
    }
    reason = ErrorText(EEXIST);
    return false;
}

// Clears the place of a file or folder of what may not stay there: another user's link (removed)
// and what refuse names a reason for (moved aside). True when the place is then free (missing) or
// holds what is wanted or a link of root's.
bool ClearPlace(int folder, const std::string& name, const std::string& path,
                std::optional<Aside> (*refuse)(const struct stat&), Entry& entry,
                const SayLine& say, std::string& reason) {
    if (!LookAt(folder, name, entry, reason))
        return false;
    if (entry.missing)
        return true;
    if (S_ISLNK(entry.info.st_mode)) {
        if (entry.info.st_uid == 0)
            return true;
        // The folder is root's and closed to others, so the name still holds the link looked at.
        if (unlinkat(folder, name.c_str(), 0) != 0) {
            reason = ErrorText(errno);
            return false;
        }
        say(LinkRemovedText(path, entry.info.st_uid));
        entry.missing = true;
        return true;
    }
    std::optional<Aside> aside = refuse(entry.info);
    if (!aside)
        return true;
    entry.missing = MoveAside(folder, name, path, *aside, say, reason);
    return entry.missing;
}

// True when what fd holds has the ACL (a file system without ACLs has none).
bool HasAcl(int fd, const char* attribute) {
    return fgetxattr(fd, attribute, nullptr, 0) > 0;
}

// Removes the access ACL of what fd holds, and a folder's default ACL, saying each. True when
// none is left.
bool RemoveAcls(int fd, bool folder, const std::string& path, const SayLine& say,
                std::string& reason) {
    struct Acl {
        const char* attribute;
        const char* kind;
    };
    static constexpr Acl kAcls[] = {{kAccessAcl, "access"}, {kDefaultAcl, "default"}};
    for (const Acl& acl : std::span(kAcls, folder ? 2 : 1)) {
        if (!HasAcl(fd, acl.attribute))
            continue;
        if (fremovexattr(fd, acl.attribute) != 0) {
            reason = ErrorText(errno);
            return false;
        }
        say(path + ": its " + acl.kind + " ACL is removed");
    }
    return true;
}

bool GiveOwnership(int fd, Ownership ownership, std::string& reason) {
    // fchown clears the set-ID bits, so the mode comes after it.
    if (fchown(fd, 0, ownership.group) == 0 && fchmod(fd, ownership.mode) == 0)
        return true;
    reason = ErrorText(errno);
    return false;
}

enum class Copy { Done, TooLarge, Failed };

// Copies the bytes, at most kLargestFile of them: a file that has grown larger since it was
// looked at is not written out.
Copy CopyBytes(int from, int to, std::string& reason) {
    char buffer[65536];
    for (size_t total = 0;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                reason = ErrorText(errno);
            return got == 0 ? Copy::Done : Copy::Failed;
        }
        total += static_cast<size_t>(got);
        if (total > kLargestFile)
            return Copy::TooLarge;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                reason = ErrorText(errno);
                return Copy::Failed;
            }
            done += put;
        }
    }
}

// A fresh temporary file beside name (".<name>.XXXXXX", a name that did not exist), with the
// ownership given before any byte goes in.
Descriptor MakeTemporary(int folder, const std::string& name, Ownership ownership,
                         std::string& temporary, std::string& reason) {
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
        temporary = TemporaryName("." + name + ".");
        Descriptor fd(
            openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0600));
        if (fd.valid()) {
            if (GiveOwnership(fd.get(), ownership, reason))
                return fd;
            unlinkat(folder, temporary.c_str(), 0);
            return Descriptor();
        }
        if (errno != EEXIST) {
            reason = ErrorText(errno);
            return fd;
        }
    }
    reason = ErrorText(EEXIST);
    return Descriptor();
}

// The owner, group and mode as ls names them: "root:zelvane 2755".
std::string OwnerAndMode(const struct stat& info) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
    return UserName(info.st_uid) + ":" + GroupName(info.st_gid) + " " + mode;
}

// Calls each with every name in the folder but "." and "..".
void ForEachName(int folder, const std::function<void(const std::string&)>& each) {
    DIR* list = fdopendir(dup(folder));
    if (!list)
        return;
    rewinddir(list);
    while (const dirent* item = readdir(list)) {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            each(name);
    }
    closedir(list);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a link";
    return S_ISREG(mode) ? "a file" : "a special file";
}

// Why others than root may change what info describes: its owner and mode, or "" when it is
// root's and none but root (and the group, with groupWrites) may write it. A link counts by its
// owner, since its own mode says nothing.
std::string NotRootsAlone(const struct stat& info, bool groupWrites) {
    mode_t othersWrite = S_ISLNK(info.st_mode) ? 0 : groupWrites ? S_IWOTH : S_IWGRP | S_IWOTH;
    if (info.st_uid == 0 && !(info.st_mode & othersWrite))
        return "";
    return OwnerAndMode(info);
}

// What the link that link holds says, "" when it cannot be read.
std::string LinkTarget(int link) {
    std::string target;
    ReadLink(link, target);
    return target;
}

} // namespace

std::string OwnerAndModeOf(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? OwnerAndMode(info) : "";
}

void SayChange(const std::string& path, const std::string& before, int fd, const SayLine& say) {
    std::string now = OwnerAndModeOf(fd);
    if (!before.empty() && now != before)
        say(path + ": " + before + " -> " + now);
}

Descriptor OpenFolderPath(const std::string& path, bool make, std::string& reason) {
    FolderWalk walk(0, make);
    Descriptor folder = walk.Open(AT_FDCWD, path);
    if (!folder.valid())
        reason = "\"" + path + "\": " + WalkFailureText(walk.Failure());
    return folder;
}

OwnedFolder OwnFolder(int parent, const std::string& name, const std::string& path,
                      Ownership ownership, const SayLine& say, std::string& reason) {
    OwnedFolder owned;
    Entry entry;
    if (!ClearPlace(parent, name, path, NotAFolder, entry, say, reason))
        return owned;
    if (entry.missing) {
        if (mkdirat(parent, name.c_str(), 0700) == 0)
            owned.folder = Descriptor(openat(parent, name.c_str(), kFolderFlags));
        if (!owned.folder.valid())
            reason = ErrorText(errno);
    } else if (S_ISLNK(entry.info.st_mode)) {
        FolderWalk walk(0, false);
        std::string target;
        Descriptor way;
        if (walk.Follow(parent, entry.fd.get(), entry.info, name, target))
            way = walk.Open(parent, target);
        if (way.valid())
            owned.folder = Descriptor(openat(way.get(), ".", kFolderFlags));
        if (!owned.folder.valid())
            reason = way.valid() ? ErrorText(errno) : WalkFailureText(walk.Failure());
    } else {
        owned.folder = OpenSeen(parent, name, kFolderFlags, entry, reason);
    }
    if (!owned.folder.valid())
        return owned;
    if (!entry.missing)
        owned.before = OwnerAndModeOf(owned.folder.get());
    // An ACL's mask stands for the group's bits, so the ACLs go before the mode is given.
    if (!RemoveAcls(owned.folder.get(), true, path, say, reason) ||
        !GiveOwnership(owned.folder.get(), ownership, reason))
        owned.folder = Descriptor();
    return owned;
}

bool RenewFile(int folder, const std::string& name, const std::string& path, Ownership ownership,
               bool make, const SayLine& say, std::string& reason) {
    Entry entry;
    if (!ClearPlace(folder, name, path, NotCopied, entry, say, reason))
        return false;
    if (!entry.missing && S_ISLNK(entry.info.st_mode)) {
        // Named with its target: a member may have moved it here from another name while the
        // configuration was shared, and root's Zelvane follows it once the folder is locked.
        say(path + ": a link of root's to \"" + LinkTarget(entry.fd.get()) + "\", left as it is");
        return true;
    }
    Descriptor source;
    if (!entry.missing) {
        // A regular file: the opening waits for nothing but another process's lease.
        source = OpenSeen(folder, name, O_RDONLY, entry, reason);
        if (!source.valid() &&
            !MoveAside(folder, name, path, {"unreadable", "cannot be opened (" + reason + ")"}, say,
                       reason))
            return false;
    }
    if (!source.valid() && !make)
        return true;
    std::string temporary;
    Descriptor copy = MakeTemporary(folder, name, ownership, temporary, reason);
    if (!copy.valid())
        return false;
    Copy copied = Copy::Done;
    if (!RemoveAcls(copy.get(), false, path, say, reason))
        copied = Copy::Failed;
    else if (source.valid())
        copied = CopyBytes(source.get(), copy.get(), reason);
    if (copied == Copy::Done && (fsync(copy.get()) != 0 ||
                                 renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)) {
        reason = ErrorText(errno);
        copied = Copy::Failed;
    }
    if (copied != Copy::Done) {
        unlinkat(folder, temporary.c_str(), 0);
        return copied == Copy::TooLarge && MoveAside(folder, name, path, kTooLarge, say, reason);
    }
    if (source.valid()) {
        if (HasAcl(source.get(), kAccessAcl))
            say(path + ": its access ACL is removed");
        SayChange(path, OwnerAndModeOf(source.get()), copy.get(), say);
    }
    return true;
}

void ShareFilesWithGroup(int folder, const std::string& folderPath,
                         const std::function<bool(const std::string&)>& take, gid_t group,
                         const SayLine& say) {
    ForEachName(folder, [&](const std::string& name) {
        if (!take(name))
            return;
        // A pipe with no writer, or a lease, keeps nothing waiting.
        Descriptor file(openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | kOpenFlags));
        struct stat info {};
        if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_nlink != 1)
            return;
        std::string path = folderPath + "/" + name;
        std::string reason;
        mode_t mode = (info.st_mode & kFileBits) | S_IRGRP | S_IWGRP;
        std::string before = OwnerAndMode(info);
        if (RemoveAcls(file.get(), false, path, say, reason) &&
            (info.st_gid != group || (info.st_mode & 07777) != mode) &&
            fchown(file.get(), static_cast<uid_t>(-1), group) == 0 && fchmod(file.get(), mode) == 0)
            SayChange(path, before, file.get(), say);
    });
}

void SayOthersLeftovers(int folder, const std::string& folderPath, const SayLine& say) {
    ForEachName(folder, [&](const std::string& name) {
        struct stat info {};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid != 0)
            say(folderPath + "/" + name + ": not part of the configuration, owned by the user " +
                UserName(info.st_uid) + " (" + KindOf(info.st_mode) + ", " + OwnerAndMode(info) +
                "); left as it is");
    });
}

std::string WhyNotRootsAlone(const std::vector<LockedPlace>& places) {
    for (const LockedPlace& place : places) {
        size_t slash = place.path.rfind('/');
        FolderWalk walk(0, false);
        Descriptor folder =
            walk.Open(AT_FDCWD, place.folder ? place.path : place.path.substr(0, slash + 1));
        if (!folder.valid() && walk.Failure().error == ENOENT)
            continue;
        if (!folder.valid())
            return "\"" + place.path + "\": " + WalkFailureText(walk.Failure());
        struct stat info {};
        int looked = place.folder ? fstat(folder.get(), &info)
                                  : fstatat(folder.get(), place.path.substr(slash + 1).c_str(),
                                            &info, AT_SYMLINK_NOFOLLOW);
        if (looked != 0 && errno == ENOENT)
            continue;
        if (looked != 0)
            return "\"" + place.path + "\": " + ErrorText(errno);
        if (std::string owner = NotRootsAlone(info, place.groupWrites); !owner.empty())
            return "\"" + place.path + "\" is " + owner;
    }
    return "";
}

} // namespace platform
