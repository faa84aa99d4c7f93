#include "platform/FileStore.h"

#include "platform/Descriptor.h"
#include "platform/FolderWalk.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Opening never waits (a pipe with no writer) and never takes a terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
// A name opened to be looked at only: a link is opened itself.
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
// How often a new file is tried when others keep making one at its place first, and how often
// the lock file, which its holders remove, is looked for again.
constexpr int kCreationTries = 10;
constexpr int kLockTries = 1000;
// The most a writer waits for the writers' lock while nobody else gets it, the most it waits
// for it in all while others keep getting it first, and how often it looks again.
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLongestLockWait = std::chrono::seconds(10);
constexpr auto kLockPoll = std::chrono::milliseconds(10);
// Saved files and locks carry read and write bits only.
constexpr mode_t kReadWriteBits = 0666;

thread_local FileSave* currentSave = nullptr;

using Clock = std::chrono::steady_clock;

std::function<void(const std::string&)>& RefusedFileHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// Failures of our own beside errno's numbers.
constexpr int kNotRegularFile = -1;
constexpr int kTooLarge = -2;
constexpr int kForeignLink = -3;
constexpr int kSeveralNames = -4;
// No failure: another writer replaced the file first, so the change starts again.
constexpr int kReplacedMeanwhile = -5;
constexpr int kLockHeld = -6;
constexpr int kLinkInOpenFolder = -7;
constexpr int kKeptReplaced = -8;

std::string ErrorText(int error) {
    switch (error) {
    case kNotRegularFile:
        return "not a regular file";
    case kTooLarge:
        return "larger than 1 MiB";
    case kForeignLink:
        return "a link that another user made";
    case kLinkInOpenFolder:
        return "a link in a folder that others can change";
    case kKeptReplaced:
        return "another process kept replacing it";
    case kSeveralNames:
        return "a file with more than one name";
    case kLockHeld:
        return "another process has been writing it for too long; try again later";
    default:
        return std::error_code(error, std::generic_category()).message();
    }
}

// Says the note once per process (the debug trace takes it).
void NoteOnce(const std::string& note) {
    static std::mutex mutex;
    static std::set<std::string> noted;
    {
        std::lock_guard lock(mutex);
        if (!noted.insert(note).second)
            return;
    }
    if (const auto& handler = RefusedFileHandler())
        handler(note);
}

// Whether the failure refuses the file for what it is or how it is reached: a link that the
// writer may not follow, no regular file, one of several names.
bool Refusal(int error) {
    return error == kForeignLink || error == kLinkInOpenFolder || error == kNotRegularFile ||
           error == kSeveralNames;
}

// Sets reason to why, when asked for, and answers whether error is none. A refused file is said
// once.
bool Succeeded(const std::string& path, int error, std::string* reason) {
    if (Refusal(error))
        NoteOnce("The file " + path + " is not written: " + ErrorText(error));
    if (error != 0 && reason)
        *reason = ErrorText(error);
    return error == 0;
}

// A file that is not read (kNotRegularFile or kTooLarge): says once per file why.
ReadResult Refused(const std::string& path, int reason) {
    NoteOnce("The file " + path + " cannot be read: " + ErrorText(reason));
    return ReadResult::Failed;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Why a walk stopped: the store's failure for a link that a writer may not follow.
int WalkError(const WalkFailure& failure) {
    if (failure.linkOwner)
        return kForeignLink;
    return failure.openFolder ? kLinkInOpenFolder : failure.error;
}

// A writer's way to the file that a path names, one name at a time from "/" (or the current
// folder), so that it passes only through folders and through the links that it may follow:
// its own and root's, in folders that nobody else can change. Another user's link, wherever it
// sits, is never followed, and what the way reached is held open, so nothing swapped in
// meanwhile changes it.
class WriterPath {
public:
    explicit WriterPath(const std::string& path) : path_(path), walk_(geteuid(), false) {}

    // Goes to the folder of the last name, the path's own place. 0, or why not.
    int ToLastFolder() {
        int error = GoTo(AT_FDCWD, path_);
        if (error == 0)
            own_ = Descriptor(fcntl(Folder(), F_DUPFD_CLOEXEC, 0));
        return error;
    }

    // The last name is a link (opening it refused one): goes to where it leads, when the writer
    // may follow it. 0, or why not.
    int FollowLast() {
        Descriptor link(openat(Folder(), name_.c_str(), kLookFlags));
        struct stat info {};
        if (!link.valid() || fstat(link.get(), &info) != 0)
            return errno;
        std::string next;
        bool followed = walk_.Follow(Folder(), link.get(), info, name_, next);
        if (!ownLink_.valid())
            ownLink_ = std::move(link);
        if (!followed)
            return WalkError(walk_.Failure());
        return GoTo(Folder(), next);
    }

    // Whether the path stands at the folder of its last name (or of a link's target).
    bool Reached() const { return reached_; }
    int Folder() const { return folder_.get(); }
    const std::string& Name() const { return name_; }
    // The folder that holds the path's own last name, and the link that stood there, when the
    // writer looked at one (-1 when none or the last name was not reached).
    int OwnFolder() const { return own_.get(); }
    int OwnLink() const { return ownLink_.get(); }
    const std::string& OwnName() const { return ownName_; }

private:
    // Goes from the folder at to the folder of the last name of path (trailing slashes aside).
    int GoTo(int at, const std::string& path) {
        reached_ = false;
        size_t end = path.find_last_not_of('/');
        // Where the last name starts: after the slash before it (npos + 1, at 0, when none is).
        size_t start = end == std::string::npos ? path.size() : path.rfind('/', end) + 1;
        name_ = end == std::string::npos ? "" : path.substr(start, end + 1 - start);
        folder_ = walk_.Open(at, path.substr(0, start));
        if (!folder_.valid())
            return WalkError(walk_.Failure());
        if (name_.empty() || name_ == "." || name_ == "..")
            return EISDIR;
        reached_ = true;
        if (ownName_.empty())
            ownName_ = name_;
        return 0;
    }

    std::string path_;
    FolderWalk walk_;
    Descriptor folder_;
    std::string name_;
    bool reached_ = false;
    Descriptor own_;
    std::string ownName_;
    Descriptor ownLink_;
};

// Opens the file of the path for a writer (flags; the file itself is never opened through a
// link), following only the links that WriterPath follows; the path then stands at the folder
// of the file opened, or of the one that a missing file would be. -1, with the reason in error,
// when it cannot.
int OpenForWriter(WriterPath& path, int flags, int& error) {
    if (!path.Reached() && (error = path.ToLastFolder()) != 0)
        return -1;
    for (;;) {
        int fd = openat(path.Folder(), path.Name().c_str(), flags | O_NOFOLLOW | kOpenFlags);
        if (fd >= 0)
            return fd;
        error = errno;
        if (error != ELOOP || (error = path.FollowLast()) != 0)
            return -1;
    }
}

// The mode of a file that the store creates in the folder: in a set-group-ID folder (the
// machine-wide configuration's) 0644, and 0664 where the group may write the folder, so that
// its members change and append to each other's files; elsewhere nothing, so that the umask
// decides.
std::optional<mode_t> PackageMode(int folder) {
    struct stat info {};
    if (fstat(folder, &info) != 0 || (info.st_mode & S_ISGID) == 0)
        return std::nullopt;
    return (info.st_mode & S_IWGRP) != 0 ? 0664 : 0644;
}

// What a new file gets: its mode (none: the umask decides) and, where the writer may give it,
// its group.
struct Ownership {
    std::optional<mode_t> mode;
    std::optional<gid_t> group;
};

// Makes a new file at the name in the folder (never through a link, never an existing one) with
// the ownership. A file that gets a mode is made for its owner alone and gets its group and
// mode before anything is written, so nobody opens it beyond its mode at any time.
int CreateFile(int folder, const std::string& name, int flags, const Ownership& ownership) {
    int fd = openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags,
                    ownership.mode ? 0600 : 0666);
    if (fd < 0)
        return -1;
    if (ownership.group)
        (void)fchown(fd, static_cast<uid_t>(-1), *ownership.group);
    if (ownership.mode && fchmod(fd, *ownership.mode) != 0) {
        int error = errno;
        close(fd);
        unlinkat(folder, name.c_str(), 0);
        errno = error;
        return -1;
    }
    return fd;
}

// A name beside the file that is the store's own: ".<name>." and random characters.
std::string TemporaryPrefix(const std::string& name) {
    return "." + name + ".";
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + kTemporaryLetterCount && name.starts_with(prefix) &&
           name.find_first_not_of(kTemporaryLetters, prefix.size()) == std::string::npos;
}

// A writer killed before it could remove its temporary file left it behind, with the old or the
// new text (which may hold a secret). The writer that holds the file's lock next removes it.
void RemoveLeftoverTemporaries(int folder, const std::string& name) {
    int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            close(listing);
        return;
    }
    std::string prefix = TemporaryPrefix(name);
    while (const dirent* entry = readdir(entries))
        if (IsTemporaryName(entry->d_name, prefix))
            (void)unlinkat(folder, entry->d_name, 0); // never a folder
    closedir(entries);
}

// Writes the text into a fresh temporary file beside the file, with the ownership. 0, or the
// errno of the step that failed; temporary receives the file's name.
int WriteTemporary(int folder, const std::string& name, const std::string& text,
                   const Ownership& ownership, std::string& temporary) {
    Descriptor fd;
    for (int tries = 0; !fd.valid() && tries < kTemporaryNameTries; ++tries) {
        temporary = TemporaryName(TemporaryPrefix(name));
        fd.reset(CreateFile(folder, temporary, O_WRONLY, ownership));
        if (!fd.valid() && errno != EEXIST)
            return errno;
    }
    if (!fd.valid())
        return EEXIST;
    if (!WriteAll(fd.get(), text) || (currentSave && fdatasync(fd.get()) != 0)) {
        int error = errno != 0 ? errno : EIO;
        unlinkat(folder, temporary.c_str(), 0);
        return error;
    }
    return 0;
}

// Makes a change of the folder's entries durable, within a save.
void SyncFolder(int folder) {
    if (!currentSave)
        return;
    Descriptor entries(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (entries.valid())
        (void)fsync(entries.get());
}

// Puts the temporary file in the place of the file, which exists: exchanged atomically, then
// the old file removed. Where the file system cannot exchange, the temporary file is renamed
// over the file instead.
int ExchangeInto(int folder, const std::string& temporary, const std::string& name) {
    if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
        unlinkat(folder, temporary.c_str(), 0); // the old file now
        return 0;
    }
    if ((errno == EINVAL || errno == ENOSYS) &&
        renameat(folder, temporary.c_str(), folder, name.c_str()) == 0)
        return 0;
    int error = errno == ENOENT ? kReplacedMeanwhile : errno;
    unlinkat(folder, temporary.c_str(), 0);
    return error;
}

// Puts the temporary file at the place of the file, which is missing, without replacing one
// that another writer has made meanwhile. Where the file system cannot rename so, it links.
int CreateFrom(int folder, const std::string& temporary, const std::string& name) {
    if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS)
        error = linkat(folder, temporary.c_str(), folder, name.c_str(), 0) == 0 ? 0 : errno;
    unlinkat(folder, temporary.c_str(), 0);
    // Another writer made the file meanwhile, or took the temporary file for a leftover.
    return error == EEXIST || error == ENOENT ? kReplacedMeanwhile : error;
}

// Replaces the file (which exists when existing says so) with the text, or removes it (no text).
int Replace(int folder, const std::string& name, const std::optional<std::string>& text,
            const Ownership& ownership, bool existing) {
    if (!text)
        return unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
    std::string temporary;
    if (int error = WriteTemporary(folder, name, *text, ownership, temporary))
        return error;
    int error =
        existing ? ExchangeInto(folder, temporary, name) : CreateFrom(folder, temporary, name);
    if (error == 0)
        SyncFolder(folder);
    return error;
}

// Reads the file that fd (the result of opening path) stands for, as many bytes as its size
// says: a file that grows while it is read is not followed. A failure leaves its errno (or
// kNotRegularFile, kTooLarge) in error.
ReadResult ReadOpenedFile(int fd, const std::string& path, std::string& content, int& error) {
    content.clear();
    error = fd >= 0 ? 0 : errno;
    if (fd < 0)
        return error == ENOENT || error == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
        return ReadResult::Failed;
    }
    if (!S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > kLargestFile) {
        error = S_ISREG(info.st_mode) ? kTooLarge : kNotRegularFile;
        return Refused(path, error);
    }
    content.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n =
            pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            content.clear();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    content.resize(done);
    return ReadResult::Ok;
}

bool SameFile(int one, int other) {
    struct stat first {};
    struct stat second {};
    return fstat(one, &first) == 0 && fstat(other, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Whether the opened file (none: no file) is the one at the name in the folder.
bool StillInPlace(int fd, int folder, const std::string& name) {
    struct stat opened {};
    struct stat current {};
    if (fd < 0)
        return fstatat(folder, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    return fstat(fd, &opened) == 0 &&
           fstatat(folder, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
}

// Moves what was found (opened without following a link) at the name in the folder aside, to a
// temporary name of the file's; should another process have put something else there meanwhile,
// that is put back. 0 also when something else is there now, to be looked at again; or why not.
int MoveAside(int found, int folder, const std::string& name, const std::string& file) {
    if (!StillInPlace(found, folder, name))
        return 0;
    std::string aside = TemporaryName(TemporaryPrefix(file));
    if (renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!StillInPlace(found, folder, aside))
        (void)renameat2(folder, aside.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    return 0;
}

// The writers' lock of a file: a lock file beside it, ".<name>.writing", that only those who may
// write the folder can open (its owner, the folder's group where the group may write the
// folder), so that a reader cannot hold it. Its holder removes it before it lets go, so that
// none stays behind; a writer that got a removed one takes the next.
class WritersLock {
public:
    ~WritersLock() {
        if (fd_.valid() && StillInPlace(fd_.get(), folder_, Name()))
            (void)unlinkat(folder_, Name().c_str(), 0);
    }

    // Takes the lock of the file name in the folder. A writer waits while another holds it, as
    // long as the lock changes hands at least every kLockWait, and until the change's last
    // moment: kLockHeld when it has waited that long.
    int Take(int folder, const std::string& name, Clock::time_point last) {
        folder_ = folder;
        name_ = name;
        auto deadline = std::min(Clock::now() + kLockWait, last);
        ino_t holders = 0;
        for (;;) {
            if (int error = Open())
                return error;
            if (flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
                if (StillInPlace(fd_.get(), folder_, Name()))
                    return 0;
                continue;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return errno;
            struct stat info {};
            (void)fstat(fd_.get(), &info);
            fd_.reset(-1);
            auto now = Clock::now();
            if (info.st_ino != holders) {
                holders = info.st_ino;
                deadline = std::min(now + kLockWait, last);
            }
            if (now >= deadline)
                return kLockHeld;
            std::this_thread::sleep_for(kLockPoll);
        }
    }

private:
    std::string Name() const { return "." + name_ + ".writing"; }

    // Opens the lock file, making it when missing. Anything else at its place (a link, a
    // folder, a file that others may open or that this writer may not) is moved aside to a
    // temporary name, never followed, and the lock made afresh.
    int Open() {
        struct stat folder {};
        if (fstat(folder_, &folder) != 0)
            return errno;
        Ownership ownership{LockMode(folder), folder.st_gid};
        for (int tries = 0; tries < kLockTries; ++tries) {
            fd_.reset(CreateFile(folder_, Name(), O_RDWR, ownership));
            if (fd_.valid()) {
                if (!Usable(fd_.get(), folder)) // the writer may not give it the folder's group
                    (void)fchmod(fd_.get(), *ownership.mode & ~mode_t{0070});
                return 0;
            }
            if (errno != EEXIST)
                return errno;
            Descriptor found(openat(folder_, Name().c_str(), kLookFlags));
            if (!found.valid() && errno != ENOENT)
                return errno;
            if (!found.valid() || Removed(found.get())) // by its holder, meanwhile
                continue;
            if (Usable(found.get(), folder)) {
                fd_.reset(openat(folder_, Name().c_str(), O_RDWR | O_NOFOLLOW | kOpenFlags));
                if (fd_.valid() && SameFile(fd_.get(), found.get()))
                    return 0;
                if (fd_.valid() || errno != EACCES) // another in its place meanwhile
                    continue;
            }
            if (int error = MoveAside(found.get(), folder_, Name(), name_))
                return error;
        }
        return EEXIST;
    }

    // Whether the file has lost its last name.
    static bool Removed(int fd) {
        struct stat info {};
        return fstat(fd, &info) == 0 && info.st_nlink == 0;
    }

    // Read and write for the folder's writers only: the owner, the group where it may write the
    // folder, others where they may.
    static mode_t LockMode(const struct stat& folder) {
        return 0600 | (folder.st_mode & S_IWGRP ? 0060 : 0) | (folder.st_mode & S_IWOTH ? 0006 : 0);
    }

    // Whether the lock file (opened, or found) is one that only the folder's writers may open:
    // a regular file with one name, none of whose bits reach beyond the lock's mode (the
    // group's only where it is the folder's), whose owner may still write the folder (a member's
    // lock left from before the folder was closed to the group holds up nobody).
    static bool Usable(int fd, const struct stat& folder) {
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
            return false;
        if (info.st_uid != geteuid() && info.st_uid != folder.st_uid &&
            (folder.st_mode & S_IWGRP) == 0)
            return false;
        mode_t allowed = LockMode(folder);
        if (info.st_gid != folder.st_gid)
            allowed &= ~mode_t{0070};
        return (info.st_mode & 07777 & ~allowed) == 0;
    }

    int folder_ = -1;
    std::string name_;
    Descriptor fd_;
};

// Whether the failure says that this process may not make files in the folder.
bool MayNotWrite(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// A change of a file's text: given the text (nothing: no file), it sets the new one (nothing:
// remove the file) and answers whether it changed anything.
using TextChange = std::function<bool(std::optional<std::string>& text)>;

// The group that a replacement gets: in a set-group-ID folder (the machine-wide configuration's)
// the folder's, which every file made there takes, never the old file's, which whoever put it
// there chose; elsewhere the old file's.
std::optional<gid_t> ReplacementGroup(int folder, gid_t old) {
    struct stat info {};
    if (fstat(folder, &info) == 0 && (info.st_mode & S_ISGID) != 0)
        return std::nullopt;
    return old;
}

// Changes the file once, under the writers' lock, waiting for it until the change's last moment:
// 0, kReplacedMeanwhile, or the failure.
int ChangeOnce(const std::string& path, const TextChange& change, std::optional<mode_t> mode,
               Clock::time_point last) {
    WriterPath place(path);
    int error = 0;
    Descriptor fd(OpenForWriter(place, O_RDONLY, error));
    if (!fd.valid() && error == ENOENT && !place.Reached()) {
        std::optional<std::string> none; // its folder is missing too: only a removal succeeds
        return change(none) ? ENOENT : 0;
    }
    if (!fd.valid() && error != ENOENT)
        return error;
    const int folder = place.Folder();
    const std::string& name = place.Name();
    // One who may not write the folder changes nothing there, so needs no lock: a text that the
    // change leaves as it is answers as before, and a change fails where it would replace.
    WritersLock lock;
    if ((error = lock.Take(folder, name, last)) != 0 && !MayNotWrite(error))
        return error;
    if (!StillInPlace(fd.get(), folder, name))
        return kReplacedMeanwhile;
    RemoveLeftoverTemporaries(folder, name);
    std::optional<std::string> text;
    struct stat info {};
    if (fd.valid()) {
        if (ReadOpenedFile(fd.get(), path, text.emplace(), error) != ReadResult::Ok)
            return error;
        if (fstat(fd.get(), &info) != 0)
            return errno;
    }
    std::optional<std::string> before; // kept only where a save may put it back
    if (currentSave)
        before = text;
    if (!change(text))
        return 0;
    Ownership ownership{mode, std::nullopt};
    if (fd.valid())
        ownership = {mode.value_or(info.st_mode) & kReadWriteBits,
                     ReplacementGroup(folder, info.st_gid)};
    else
        ownership.mode = mode ? std::optional(*mode & kReadWriteBits) : PackageMode(folder);
    error = Replace(folder, name, text, ownership, fd.valid());
    if (error == 0 && currentSave && text)
        currentSave->Remember({path, before, *text, info.st_mode & kReadWriteBits});
    return error;
}

// Changes the file, again as long as other writers replace it first, within kLongestLockWait in
// all: a change that starts again keeps the time already spent.
int ChangeFile(const std::string& path, const TextChange& change, std::optional<mode_t> mode) {
    const auto last = Clock::now() + kLongestLockWait;
    int error = kReplacedMeanwhile;
    while (error == kReplacedMeanwhile)
        error = Clock::now() < last ? ChangeOnce(path, change, mode, last) : kLockHeld;
    return error;
}

// Whether what stands at a file's name keeps appends out: a pipe, a folder, a socket, a file
// that another process holds a lease on or that the writer may not write, a link that the writer
// may not follow or that leads to any of these.
bool BlocksAppending(int error) {
    return Refusal(error) || error == ENXIO || error == EISDIR || error == EWOULDBLOCK ||
           error == EACCES || error == EPERM || error == ELOOP;
}

// Moves what keeps appends out of the path's own name (the link there, when one was followed;
// else what was opened, fd, or what is there now) aside, in the folder that holds that name, so
// that the file begins afresh and nobody who may write the folder silences it; false where the
// writer may not. What a link leads to is never moved.
bool MovedAside(const WriterPath& place, int fd) {
    const int folder = place.OwnFolder();
    const std::string& name = place.OwnName();
    Descriptor found(openat(folder, name.c_str(), kLookFlags));
    const int seen = place.OwnLink() >= 0 ? place.OwnLink() : fd;
    if (!found.valid() || (seen >= 0 && !SameFile(seen, found.get())))
        return found.valid() || errno == ENOENT; // something else there now: looked at again
    return MoveAside(found.get(), folder, name, name) == 0;
}

// Whether a write failed because the file can take no more: it stands at the largest size that
// its file system allows, or its owner is over the quota.
bool CannotGrow(int error) {
    return error == EFBIG || error == EDQUOT;
}

// Writes the text with one write on the descriptor; 0, or why not.
int WriteText(int fd, const std::string& text) {
    errno = 0;
    return WriteAll(fd, text) ? 0 : errno != 0 ? errno : EIO;
}

// Appends the text to the file, creating it when missing with the mode of a new file. A file
// with more than one name is never written into: its name is removed and a fresh file made in
// its place, where the writer may remove the name. What keeps appends out, and a file that can
// take no more, is moved aside. Gives up, saying so, when the file keeps being replaced. 0, or
// why not.
int AppendText(const std::string& path, const std::string& text) {
    constexpr int kAppend = O_WRONLY | O_APPEND;
    int error = 0;
    for (int tries = 0; tries < kCreationTries; ++tries) {
        WriterPath place(path);
        Descriptor fd(OpenForWriter(place, kAppend, error));
        struct stat info {};
        if (fd.valid() && fstat(fd.get(), &info) != 0)
            return errno;
        if (fd.valid() && S_ISREG(info.st_mode)) {
            if (info.st_nlink == 1) {
                error = WriteText(fd.get(), text);
                if (!CannotGrow(error) || place.OwnFolder() < 0 || !MovedAside(place, fd.get()))
                    return error;
                continue;
            }
            if (StillInPlace(fd.get(), place.Folder(), place.Name()) &&
                unlinkat(place.Folder(), place.Name().c_str(), 0) != 0)
                return kSeveralNames;
            continue;
        }
        if (fd.valid())
            error = kNotRegularFile;
        if (place.OwnFolder() >= 0 && BlocksAppending(error)) {
            if (!MovedAside(place, fd.get()))
                return error;
            continue;
        }
        if (error != ENOENT || !place.Reached())
            return error;
        Descriptor created(CreateFile(place.Folder(), place.Name(), kAppend,
                                      {PackageMode(place.Folder()), std::nullopt}));
        if (created.valid())
            return WriteText(created.get(), text);
        error = errno;
        if (error != EEXIST) // else another process made it meanwhile: open that one
            return error;
    }
    return kKeptReplaced;
}

} // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
    Descriptor fd(open(path.c_str(), O_RDONLY | kOpenFlags));
    int error = 0;
    return ReadOpenedFile(fd.get(), path, content, error);
}

bool UpdateFile(const std::string& path, const std::function<bool(std::string&)>& edit,
                std::string* reason, std::optional<mode_t> mode) {
    auto change = [&](std::optional<std::string>& text) {
        if (!text)
            text.emplace();
        return edit(*text);
    };
    return Succeeded(path, ChangeFile(path, change, mode), reason);
}

FileSave::FileSave() : outer_(currentSave) {
    currentSave = this;
}

FileSave::~FileSave() {
    currentSave = outer_;
}

void FileSave::Remember(Change change) {
    changes_.push_back(std::move(change));
}

void FileSave::PutBack() {
    auto changes = std::exchange(changes_, {});
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        auto putBack = [&](std::optional<std::string>& text) {
            if (text != change->after)
                return false;
            text = change->before;
            return true;
        };
        (void)ChangeFile(change->file, putBack, change->mode);
    }
    changes_.clear(); // the putting back itself
}

bool MakeFolder(const std::string& path, std::string* reason) {
    FolderWalk walk(geteuid(), true, 0777);
    int error = walk.Open(AT_FDCWD, path).valid() ? 0 : WalkError(walk.Failure());
    if (error != 0 && reason)
        *reason = ErrorText(error);
    return error == 0;
}

void SetRefusedFileHandler(std::function<void(const std::string&)> handler) {
    RefusedFileHandler() = std::move(handler);
}

bool AppendToFile(const std::string& path, const std::string& text, std::string* reason) {
    return Succeeded(path, AppendText(path, text), reason);
}

} // namespace platform
