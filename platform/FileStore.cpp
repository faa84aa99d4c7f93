#include "platform/FileStore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Far beyond any real configuration.
constexpr size_t kLargestFile = size_t{1} << 20;
// The most links followed from one path, as the kernel's own limit.
constexpr int kMostLinks = 40;
// Opening never waits (a pipe with no writer) and never takes a terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
// The random characters of a temporary file's name, and how many names are tried.
constexpr size_t kTemporaryCharacters = 6;
constexpr int kTemporaryNameTries = 100;
// How often a new file is tried when others keep making one at its place first.
constexpr int kCreationTries = 10;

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
    void reset(int fd) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

thread_local FileSave* currentSave = nullptr;

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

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

std::string ErrorText(int error) {
    switch (error) {
    case kNotRegularFile:
        return "not a regular file";
    case kTooLarge:
        return "larger than 1 MiB";
    case kForeignLink:
        return "a link that another user made";
    case kSeveralNames:
        return "a file with more than one name";
    default:
        return std::error_code(error, std::generic_category()).message();
    }
}

// Sets reason to why, when asked for, and answers whether error is none.
bool Succeeded(int error, std::string* reason) {
    if (error != 0 && reason)
        *reason = ErrorText(error);
    return error == 0;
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

// Where the link at path leads, when a writer may follow it: a link of this process's user, or
// of the owner of the folder that holds it. Nothing, with the reason in error, for another
// user's link (or when path is no link: too many links in the folders above it). The link is
// opened itself, so that its owner and its target are the same link's.
std::optional<std::string> TrustedTarget(const std::string& path, int& error) {
    FileDescriptor link(open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    struct stat folder {};
    if (!link.valid() || fstat(link.get(), &info) != 0 ||
        stat(FolderOf(path).c_str(), &folder) != 0) {
        error = errno;
        return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) {
        error = ELOOP;
        return std::nullopt;
    }
    if (info.st_uid != geteuid() && info.st_uid != folder.st_uid) {
        error = kForeignLink;
        return std::nullopt;
    }
    char target[PATH_MAX];
    ssize_t size = readlinkat(link.get(), "", target, sizeof target);
    if (size < 0 || static_cast<size_t>(size) == sizeof target) {
        error = size < 0 ? errno : ENAMETOOLONG;
        return std::nullopt;
    }
    std::string next(target, static_cast<size_t>(size));
    return next.starts_with('/') ? next : FolderOf(path) + "/" + next;
}

// Opens path for a writer (flags, never following a link by itself), following only the links
// that TrustedTarget allows. file receives the path opened, or the one that a missing file would
// have (the end of the links). -1, with the reason in error, when it cannot.
int OpenTrusted(const std::string& path, int flags, std::string& file, int& error) {
    file = path;
    for (int links = 0;; ++links) {
        int fd = open(file.c_str(), flags | O_NOFOLLOW | kOpenFlags);
        if (fd >= 0)
            return fd;
        error = errno;
        if (error != ELOOP || links == kMostLinks)
            return -1;
        auto next = TrustedTarget(file, error);
        if (!next)
            return -1;
        file = std::move(*next);
    }
}

// 0 when the opened file may be written: a regular file with one name (no hard link to a file
// elsewhere). info receives its status.
int WritableFile(int fd, struct stat& info) {
    if (fstat(fd, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return kNotRegularFile;
    return info.st_nlink > 1 ? kSeveralNames : 0;
}

// The mode of a file that the store creates in the folder: in a set-group-ID folder (the
// machine-wide configuration's) 0644, and 0664 where the group may write the folder, so that
// its members change and append to each other's files; elsewhere nothing, so that the umask
// decides.
std::optional<mode_t> PackageMode(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_ISGID) == 0)
        return std::nullopt;
    return (info.st_mode & S_IWGRP) != 0 ? 0664 : 0644;
}

// A name beside the file that is the store's own: ".<name>." and random characters.
std::string TemporaryPrefix(const std::string& file) {
    return "." + NameOf(file) + ".";
}

constexpr std::string_view kTemporaryCharacterSet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string TemporaryName(const std::string& file) {
    unsigned char random[kTemporaryCharacters] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        std::random_device device;
        for (unsigned char& c : random)
            c = static_cast<unsigned char>(device());
    }
    std::string name = FolderOf(file) + "/" + TemporaryPrefix(file);
    for (unsigned char c : random)
        name += kTemporaryCharacterSet[c % kTemporaryCharacterSet.size()];
    return name;
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + kTemporaryCharacters && name.starts_with(prefix) &&
           name.find_first_not_of(kTemporaryCharacterSet, prefix.size()) == std::string::npos;
}

// A writer killed before it could remove its temporary file left it behind, with the old or the
// new text (which may hold a secret). The writer that holds the file's lock next removes it.
void RemoveLeftoverTemporaries(const std::string& file) {
    DIR* folder = opendir(FolderOf(file).c_str());
    if (!folder)
        return;
    std::string prefix = TemporaryPrefix(file);
    while (const dirent* entry = readdir(folder))
        if (IsTemporaryName(entry->d_name, prefix))
            (void)unlinkat(dirfd(folder), entry->d_name, 0); // never a folder
    closedir(folder);
}

// What a replacement gives the new file: its mode (none: the umask decides) and, where the
// writer may give it, its group.
struct Ownership {
    std::optional<mode_t> mode;
    std::optional<gid_t> group;
};

// Writes the text into a fresh temporary file beside the file, with the ownership. 0, or the
// errno of the step that failed; temporary receives the file's path.
int WriteTemporary(const std::string& file, const std::string& text, const Ownership& ownership,
                   std::string& temporary) {
    FileDescriptor fd(-1);
    for (int tries = 0; !fd.valid() && tries < kTemporaryNameTries; ++tries) {
        temporary = TemporaryName(file);
        fd.reset(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
        if (!fd.valid() && errno != EEXIST)
            return errno;
    }
    if (!fd.valid())
        return EEXIST;
    if (ownership.group)
        (void)fchown(fd.get(), static_cast<uid_t>(-1), *ownership.group);
    if ((ownership.mode && fchmod(fd.get(), *ownership.mode) != 0) || !WriteAll(fd.get(), text) ||
        (currentSave && fdatasync(fd.get()) != 0)) {
        int error = errno != 0 ? errno : EIO;
        unlink(temporary.c_str());
        return error;
    }
    return 0;
}

// Makes a change of the folder's entries durable, within a save.
void SyncFolderOf(const std::string& path) {
    if (!currentSave)
        return;
    FileDescriptor folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        (void)fsync(folder.get());
}

// Puts the temporary file in the place of the file, which exists: exchanged atomically, then
// the old file removed. Where the file system cannot exchange, the temporary file is renamed
// over the file instead.
int ExchangeInto(const std::string& temporary, const std::string& file) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
        unlink(temporary.c_str()); // the old file now
        return 0;
    }
    if ((errno == EINVAL || errno == ENOSYS) && rename(temporary.c_str(), file.c_str()) == 0)
        return 0;
    int error = errno == ENOENT ? kReplacedMeanwhile : errno;
    unlink(temporary.c_str());
    return error;
}

// Puts the temporary file at the place of the file, which is missing, without replacing one
// that another writer has made meanwhile. Where the file system cannot rename so, it links.
int CreateFrom(const std::string& temporary, const std::string& file) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS)
        error = link(temporary.c_str(), file.c_str()) == 0 ? 0 : errno;
    unlink(temporary.c_str());
    // Another writer made the file meanwhile, or took the temporary file for a leftover.
    return error == EEXIST || error == ENOENT ? kReplacedMeanwhile : error;
}

// Replaces the file (which exists when existing says so) with the text, or removes it (no text).
int Replace(const std::string& file, const std::optional<std::string>& text,
            const Ownership& ownership, bool existing) {
    if (!text)
        return unlink(file.c_str()) == 0 ? 0 : errno;
    std::string temporary;
    if (int error = WriteTemporary(file, *text, ownership, temporary))
        return error;
    int error = existing ? ExchangeInto(temporary, file) : CreateFrom(temporary, file);
    if (error == 0)
        SyncFolderOf(file);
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

int Lock(int fd) {
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Takes the writers' lock on the opened file. Some network file systems (NFS) lock only a
// descriptor opened for what the lock guards: there the file is opened again for writing.
int LockForWriting(FileDescriptor& fd, const std::string& file) {
    int error = Lock(fd.get());
    if (error != EBADF)
        return error;
    fd.reset(open(file.c_str(), O_RDWR | O_NOFOLLOW | kOpenFlags));
    return fd.valid() ? Lock(fd.get()) : errno;
}

// Whether the opened file is still the one at the place of file.
bool StillInPlace(int fd, const std::string& file) {
    struct stat opened {};
    struct stat current {};
    return fstat(fd, &opened) == 0 && lstat(file.c_str(), &current) == 0 &&
           opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
}

// A change of a file's text: given the text (nothing: no file), it sets the new one (nothing:
// remove the file) and answers whether it changed anything.
using TextChange = std::function<bool(std::optional<std::string>& text)>;

// Changes the file once, under the lock on it: 0, kReplacedMeanwhile, or the failure.
int ChangeOnce(const std::string& path, const TextChange& change, std::optional<mode_t> mode) {
    std::string file;
    int error = 0;
    FileDescriptor fd(OpenTrusted(path, O_RDONLY, file, error));
    if (!fd.valid() && error != ENOENT)
        return error;
    std::optional<std::string> text;
    struct stat info {};
    if (fd.valid()) {
        if ((error = LockForWriting(fd, file)) != 0)
            return error;
        if (!StillInPlace(fd.get(), file))
            return kReplacedMeanwhile;
        if (ReadOpenedFile(fd.get(), file, text.emplace(), error) != ReadResult::Ok)
            return error;
        if ((error = WritableFile(fd.get(), info)) != 0)
            return error;
        RemoveLeftoverTemporaries(file);
    }
    std::optional<std::string> before; // kept only where a save may put it back
    if (currentSave)
        before = text;
    if (!change(text))
        return 0;
    Ownership ownership{mode, std::nullopt};
    if (fd.valid())
        ownership = {mode.value_or(info.st_mode & 07777), info.st_gid};
    else if (!mode)
        ownership.mode = PackageMode(FolderOf(file));
    error = Replace(file, text, ownership, fd.valid());
    if (error == 0 && currentSave && text)
        currentSave->Remember({file, before, *text, static_cast<mode_t>(info.st_mode & 07777)});
    return error;
}

// Changes the file, again as long as other writers replace it first.
int ChangeFile(const std::string& path, const TextChange& change, std::optional<mode_t> mode) {
    int error = kReplacedMeanwhile;
    while (error == kReplacedMeanwhile)
        error = ChangeOnce(path, change, mode);
    return error;
}

// Opens the file for appending, creating it when missing with the mode of a new file.
int OpenForAppending(const std::string& path, int& error) {
    constexpr int kAppend = O_WRONLY | O_APPEND;
    std::string file;
    for (int tries = 0; tries < kCreationTries; ++tries) {
        int fd = OpenTrusted(path, kAppend, file, error);
        if (fd >= 0 || error != ENOENT)
            return fd;
        fd = open(file.c_str(), kAppend | O_CREAT | O_EXCL | kOpenFlags, 0666);
        if (fd >= 0) {
            if (auto mode = PackageMode(FolderOf(file)))
                (void)fchmod(fd, *mode);
            return fd;
        }
        error = errno;
        if (error != EEXIST) // else another process made it meanwhile: open that one
            return -1;
    }
    return -1;
}

} // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | kOpenFlags));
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
    return Succeeded(ChangeFile(path, change, mode), reason);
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

void SetRefusedFileHandler(std::function<void(const std::string&)> handler) {
    RefusedFileHandler() = std::move(handler);
}

bool AppendToFile(const std::string& path, const std::string& text, std::string* reason) {
    int error = 0;
    FileDescriptor fd(OpenForAppending(path, error));
    struct stat info {};
    if (fd.valid() && (error = WritableFile(fd.get(), info)) == 0 && !WriteAll(fd.get(), text))
        error = errno != 0 ? errno : EIO;
    return Succeeded(error, reason);
}

} // namespace platform
