#include "platform/FileStore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// Far beyond any real configuration.
constexpr size_t kLargestFile = size_t{1} << 20;
// The most links followed from one path, as the kernel's own limit.
constexpr int kMostLinks = 40;
// Opening never waits (a pipe with no writer) and never takes a terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

thread_local bool durableReplacements = false;

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The hidden file beside the file: ".<name><suffix>".
std::string CompanionOf(const std::string& path, const char* suffix) {
    auto slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + suffix;
}

// The file that path names in the end: its links followed, a relative target counting from the
// link's folder. A target need not exist.
std::string ResolvedPath(std::string path) {
    char target[PATH_MAX];
    for (int links = 0; links < kMostLinks; ++links) {
        ssize_t size = readlink(path.c_str(), target, sizeof target);
        if (size < 0 || static_cast<size_t>(size) == sizeof target)
            break;
        std::string next(target, static_cast<size_t>(size));
        path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
    }
    return path;
}

std::function<void(const std::string&)>& RefusedFileHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// Failures of our own beside errno's numbers: a file that is not read.
constexpr int kNotRegularFile = -1;
constexpr int kTooLarge = -2;

std::string ErrorText(int error) {
    if (error == kNotRegularFile)
        return "not a regular file";
    if (error == kTooLarge)
        return "larger than 1 MiB";
    return std::error_code(error, std::generic_category()).message();
}

// A file that is not read (kNotRegularFile or kTooLarge): says once per file and process why.
ReadResult Refused(const std::string& path, int reason) {
    static std::mutex mutex;
    static std::set<std::string> noted;
    {
        std::lock_guard lock(mutex);
        if (!noted.insert(path).second)
            return ReadResult::Failed;
    }
    if (const auto& handler = RefusedFileHandler())
        handler("The file " + path + " cannot be read: " + ErrorText(reason));
    return ReadResult::Failed;
}

bool IsRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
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

// The lock file, created when missing. Some network file systems lock only a descriptor opened
// for what the lock guards: writing for an exclusive lock, reading for a shared one. So a writer
// opens it for writing and a reader for reading (a reader never counts as writing the file for
// those who watch the folder); a process that may not write it opens it for reading.
int OpenLockFile(const std::string& path, int operation) {
    std::string lockFile = CompanionOf(path, ".lock");
    int access = (operation == LOCK_EX ? O_RDWR : O_RDONLY) | O_NOFOLLOW | kOpenFlags;
    int fd = open(lockFile.c_str(), access);
    if (fd < 0 && errno == ENOENT) // creating takes the folder's lock: only when missing
        fd = open(lockFile.c_str(), access | O_CREAT, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        int refusal = errno;
        fd = open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags);
        if (fd < 0)
            errno = refusal; // why the file cannot be changed
    }
    return fd;
}

class FileLock {
public:
    FileLock(const std::string& path, int operation) : lockFile_(OpenLockFile(path, operation)) {
        error_ = lockFile_.valid() ? 0 : errno;
        locked_ = lockFile_.valid() && Lock(operation);
    }
    bool locked() const { return locked_; }
    // The lock file cannot be had: the folder is missing, or it is read-only to this process
    // and the lock file is missing or not this process's to open (another user's settings).
    bool unavailable() const {
        return !lockFile_.valid() && (error_ == ENOENT || error_ == EACCES);
    }
    int error() const { return error_; }

private:
    bool Lock(int operation) {
        while (flock(lockFile_.get(), operation) != 0)
            if (errno != EINTR) {
                error_ = errno;
                return false;
            }
        return true;
    }
    FileDescriptor lockFile_;
    int error_ = 0;
    bool locked_ = false;
};

// What a replacement takes over from the file it replaces: its mode, and its group where the
// writer may give it (a member of the group, or root). A new file has mode 0644 and the group
// that its folder gives it.
struct Ownership {
    mode_t mode = 0644;
    std::optional<gid_t> group;
};

Ownership OwnershipOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<mode_t>(info.st_mode & 07777), info.st_gid};
}

// Anything at the companion's place that is not a regular file of this process's user (a link,
// another user's leftover, to which it could not give the file's mode) is removed rather than
// written through. The result is 0, or the errno of the step that failed.
int WriteSwapFile(const std::string& swap, const std::string& text, const Ownership& ownership) {
    struct stat info {};
    if (lstat(swap.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) &&
        std::remove(swap.c_str()) != 0)
        return errno;
    FileDescriptor fd(
        open(swap.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | kOpenFlags, ownership.mode));
    if (!fd.valid())
        return errno;
    if (!IsRegularFile(fd.get()))
        return kNotRegularFile;
    if (ownership.group)
        (void)fchown(fd.get(), static_cast<uid_t>(-1), *ownership.group);
    if (fchmod(fd.get(), ownership.mode) != 0 || !WriteAll(fd.get(), text) ||
        ftruncate(fd.get(), static_cast<off_t>(text.size())) != 0 ||
        (durableReplacements && fdatasync(fd.get()) != 0))
        return errno != 0 ? errno : EIO;
    return 0;
}

// Emptied after every change, the swap file never keeps an old text (which may hold a secret).
// False when it cannot be emptied.
bool EmptyFile(const std::string& path) {
    FileDescriptor fd(open(path.c_str(), O_WRONLY | O_NOFOLLOW | kOpenFlags));
    return fd.valid() && IsRegularFile(fd.get()) && ftruncate(fd.get(), 0) == 0;
}

// A writer killed between writing the swap file and emptying it left a whole text there.
void EmptyLeftoverSwap(const std::string& path) {
    std::string swap = CompanionOf(path, ".swap");
    struct stat info {};
    if (lstat(swap.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        (void)EmptyFile(swap);
}

// Makes an exchange in the folder durable, where replacements are to be.
void SyncFolderOf(const std::string& path) {
    if (!durableReplacements)
        return;
    FileDescriptor folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        (void)fsync(folder.get());
}

// Writes the swap file and exchanges it with the file. Where the file system cannot exchange,
// the swap file is renamed over the file instead. The old file, now the swap file, is emptied,
// or removed when it is another user's that this one may not write. The result is 0, or the
// errno of the failure.
int ReplaceFile(const std::string& path, const std::string& text) {
    std::string swap = CompanionOf(path, ".swap");
    if (int error = WriteSwapFile(swap, text, OwnershipOf(path)))
        return error;
    if (renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        if (!EmptyFile(swap))
            std::remove(swap.c_str());
    } else if (errno != ENOENT && errno != EINVAL && errno != ENOSYS) {
        return errno;
    } else if (rename(swap.c_str(), path.c_str()) != 0) {
        return errno;
    }
    SyncFolderOf(path);
    return 0;
}

// Reads the file that fd (the result of opening path) stands for, as many bytes as its size
// says: a file that grows while it is read is not followed. A failure leaves its errno (or
// kNotRegularFile, kTooLarge) in error.
ReadResult ReadOpenedFile(int opened, const std::string& path, std::string& content, int& error) {
    content.clear();
    FileDescriptor fd(opened);
    error = fd.valid() ? 0 : errno;
    if (!fd.valid())
        return error == ENOENT || error == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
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
        ssize_t n = read(fd.get(), content.data() + done, content.size() - done);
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

ReadResult ReadOpenedFile(int opened, const std::string& path, std::string& content) {
    int error = 0;
    return ReadOpenedFile(opened, path, content, error);
}

// Reads the file under a shared lock beside it; nothing when it turns out to be a link. Most
// files are no links, so the link is looked for only by the opening, which refuses one.
std::optional<ReadResult> ReadUnlessLink(const std::string& path, std::string& content) {
    content.clear();
    FileLock lock(path, LOCK_SH);
    if (lock.locked())
        EmptyLeftoverSwap(path);
    else if (!lock.unavailable()) // an unavailable lock leaves only reading without one
        return lock.error() == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags);
    if (fd < 0 && errno == ELOOP)
        return std::nullopt;
    return ReadOpenedFile(fd, path, content);
}

// A folder whose files its group shares: set-group-ID and writable by the group, as the
// machine-wide event log folder is.
bool SharedFolder(const std::string& folder) {
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 &&
           (info.st_mode & (S_ISGID | S_IWGRP)) == (S_ISGID | S_IWGRP);
}

// Opens the file for appending, creating it (mode 0644) when missing. A file created in a shared
// folder is writable by the group as well, so that every member appends to a day's log that
// another member began.
int OpenForAppending(const std::string& path) {
    constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC;
    int fd = open(path.c_str(), kAppend);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    fd = open(path.c_str(), kAppend | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return errno == EEXIST ? open(path.c_str(), kAppend) : -1;
    if (SharedFolder(FolderOf(path)))
        (void)fchmod(fd, 0664);
    return fd;
}

// Changes the file (no link) under an exclusive lock: 0, or the errno of the failure.
int ChangeFile(const std::string& file, const std::function<bool(std::string&)>& edit) {
    FileLock lock(file, LOCK_EX);
    if (!lock.locked())
        return lock.error();
    EmptyLeftoverSwap(file);
    std::string content;
    int error = 0;
    if (ReadOpenedFile(open(file.c_str(), O_RDONLY | kOpenFlags), file, content, error) ==
        ReadResult::Failed)
        return error;
    return edit(content) ? ReplaceFile(file, content) : 0;
}

} // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
    return ReadOpenedFile(open(path.c_str(), O_RDONLY | kOpenFlags), path, content);
}

ReadResult ReadSharedFile(const std::string& path, std::string& content) {
    if (auto result = ReadUnlessLink(path, content))
        return *result;
    return ReadUnlessLink(ResolvedPath(path), content).value_or(ReadResult::Failed);
}

bool UpdateFile(const std::string& path, const std::function<bool(std::string&)>& edit,
                std::string* reason) {
    std::string file = ResolvedPath(path);
    int error = ChangeFile(file, edit);
    if (error != 0 && reason)
        *reason = ErrorText(error);
    return error == 0;
}

DurableReplacements::DurableReplacements() : outer_(!durableReplacements) {
    durableReplacements = true;
}

DurableReplacements::~DurableReplacements() {
    if (outer_)
        durableReplacements = false;
}

void SetRefusedFileHandler(std::function<void(const std::string&)> handler) {
    RefusedFileHandler() = std::move(handler);
}

bool AppendToFile(const std::string& path, const std::string& text) {
    FileDescriptor fd(OpenForAppending(path));
    return fd.valid() && WriteAll(fd.get(), text);
}

} // namespace platform
