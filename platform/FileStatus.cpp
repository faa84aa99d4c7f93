#include "platform/FileStatus.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    return S_ISDIR(mode) ? FileKind::Folder : FileKind::Other;
}

} // namespace

FileStatus StatusOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return {};
    return {KindOf(info.st_mode), info.st_size, info.st_mtime};
}

bool IsExecutableFile(const std::string& path) {
    return StatusOf(path).Kind == FileKind::Regular && access(path.c_str(), X_OK) == 0;
}

} // namespace platform
