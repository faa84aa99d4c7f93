#include "platform/FileStore.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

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

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

class FolderLock {
public:
    FolderLock(const std::string& path, int operation)
        : folder_(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        locked_ = folder_.valid() && Lock(operation);
    }
    bool locked() const { return locked_; }

private:
    bool Lock(int operation) {
        while (flock(folder_.get(), operation) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }
    FileDescriptor folder_;
    bool locked_ = false;
};

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : mode_t{0644};
}

std::string SwapPathOf(const std::string& path) {
    auto slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + ".swap";
}

bool WriteWholeFile(const std::string& path, const std::string& text, mode_t mode) {
    FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode));
    return fd.valid() && fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) &&
           ftruncate(fd.get(), static_cast<off_t>(text.size())) == 0;
}

// Emptied after every change, the swap file never keeps an old text (which may hold a secret).
void EmptyFile(const std::string& path) {
    FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.valid())
        (void)ftruncate(fd.get(), 0);
}

// Writes the swap file and exchanges it with the file. Where the file system cannot exchange,
// the swap file is renamed over the file instead.
bool ReplaceFile(const std::string& path, const std::string& text) {
    std::string swap = SwapPathOf(path);
    if (!WriteWholeFile(swap, text, ModeOf(path)))
        return false;
    if (renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        EmptyFile(swap);
        return true;
    }
    return (errno == ENOENT || errno == EINVAL || errno == ENOSYS) &&
           rename(swap.c_str(), path.c_str()) == 0;
}

} // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
    content.clear();
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode))
        return ReadResult::Failed;
    // One spare byte, so that the read that finds the end needs no larger buffer.
    content.resize(static_cast<size_t>(info.st_size) + 1);
    size_t done = 0;
    for (;;) {
        if (done == content.size())
            content.resize(2 * done);
        ssize_t n = read(fd.get(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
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

ReadResult ReadSharedFile(const std::string& path, std::string& content) {
    FolderLock lock(path, LOCK_SH);
    if (!lock.locked()) {
        content.clear();
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    }
    return ReadWholeFile(path, content);
}

bool UpdateFile(const std::string& path, const std::function<bool(std::string&)>& edit) {
    FolderLock lock(path, LOCK_EX);
    std::string content;
    if (!lock.locked() || ReadWholeFile(path, content) == ReadResult::Failed)
        return false;
    return !edit(content) || ReplaceFile(path, content);
}

bool AppendToFile(const std::string& path, const std::string& text) {
    FileDescriptor fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    return fd.valid() && WriteAll(fd.get(), text);
}

} // namespace platform
