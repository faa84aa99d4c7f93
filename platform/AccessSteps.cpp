#include "platform/AccessSteps.h"

#include "platform/FileStatus.h"
#include "platform/FolderWalk.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Opening never waits (a pipe with no writer) and never takes a terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
// A file gets read and write bits only.
constexpr mode_t kFileBits = 0666;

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

// Moves what is at name in folder aside, as "<name>.<kind>.XXXXXX", and says so.
bool MoveAside(int folder, const std::string& name, const std::string& path,
               const std::string& kind, const std::string& what, const SayLine& say,
               std::string& reason) {
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
        std::string aside = TemporaryName(name + "." + kind + ".");
        if (renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0) {
            say(path + ": " + what + ", moved aside to \"" + aside + "\"");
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
// and what is of another kind (moved aside). True when the place is then free (missing) or holds
// what is wanted or a link of root's.
bool ClearPlace(int folder, const std::string& name, const std::string& path, bool wantFolder,
                Entry& entry, const SayLine& say, std::string& reason) {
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
    bool right = wantFolder ? S_ISDIR(entry.info.st_mode) : S_ISREG(entry.info.st_mode);
    if (right)
        return true;
    entry.missing =
        wantFolder ? MoveAside(folder, name, path, "not-a-folder", "not a folder", say, reason)
                   : MoveAside(folder, name, path, "not-a-file", "not a regular file", say, reason);
    return entry.missing;
}

bool GiveOwnership(int fd, Ownership ownership, std::string& reason) {
    // fchown clears the set-ID bits, so the mode comes after it.
    if (fchown(fd, 0, ownership.group) == 0 && fchmod(fd, ownership.mode) == 0)
        return true;
    reason = ErrorText(errno);
    return false;
}

bool CopyBytes(int from, int to, std::string& reason) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                reason = ErrorText(errno);
            return got == 0;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                reason = ErrorText(errno);
                return false;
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

} // namespace

std::string OwnerAndModeOf(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return "";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
    return UserName(info.st_uid) + ":" + GroupName(info.st_gid) + " " + mode;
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
    if (!ClearPlace(parent, name, path, true, entry, say, reason))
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
    if (!GiveOwnership(owned.folder.get(), ownership, reason))
        owned.folder = Descriptor();
    return owned;
}

bool RenewFile(int folder, const std::string& name, const std::string& path, Ownership ownership,
               bool make, const SayLine& say, std::string& reason) {
    Entry entry;
    if (!ClearPlace(folder, name, path, false, entry, say, reason))
        return false;
    if (!entry.missing && S_ISLNK(entry.info.st_mode)) {
        say(path + ": a link of root's, left as it is");
        return true;
    }
    if (entry.missing && !make)
        return true;
    Descriptor source;
    if (!entry.missing) {
        source = OpenSeen(folder, name, O_RDONLY, entry, reason);
        if (!source.valid())
            return false;
    }
    std::string temporary;
    Descriptor copy = MakeTemporary(folder, name, ownership, temporary, reason);
    if (!copy.valid())
        return false;
    bool copied = !source.valid() || CopyBytes(source.get(), copy.get(), reason);
    if (copied && (fsync(copy.get()) != 0 ||
                   renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)) {
        reason = ErrorText(errno);
        copied = false;
    }
    if (!copied) {
        unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    if (source.valid())
        SayChange(path, OwnerAndModeOf(source.get()), copy.get(), say);
    return true;
}

void ShareFilesWithGroup(int folder, const std::string& folderPath,
                         const std::function<bool(const std::string&)>& take, gid_t group,
                         const SayLine& say) {
    DIR* list = fdopendir(dup(folder));
    if (!list)
        return;
    rewinddir(list);
    while (const dirent* item = readdir(list)) {
        std::string name = item->d_name;
        if (name == "." || name == ".." || !take(name))
            continue;
        Descriptor file(openat(folder, name.c_str(), O_RDONLY | kOpenFlags));
        struct stat info {};
        if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_nlink != 1)
            continue;
        mode_t mode = (info.st_mode & kFileBits) | S_IWGRP;
        if (info.st_gid == group && (info.st_mode & 07777) == mode)
            continue;
        std::string before = OwnerAndModeOf(file.get());
        if (fchown(file.get(), static_cast<uid_t>(-1), group) == 0 && fchmod(file.get(), mode) == 0)
            SayChange(folderPath + "/" + name, before, file.get(), say);
    }
    closedir(list);
}

} // namespace platform
