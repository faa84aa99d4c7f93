// What a path names: its kind, size and last write time, and whether we may run it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

enum class FileKind { None, Regular, Folder, Other };

struct FileStatus {
    FileKind Kind = FileKind::None; // None: nothing there, or it cannot be examined
    std::int64_t Size = 0;          // bytes
    std::time_t WriteTime = 0;      // the last write, whole seconds
};

// The status of what path names, symbolic links followed; Kind None for an empty path.
FileStatus StatusOf(const std::string& path);

// True when path names a regular file that we may run.
bool IsExecutableFile(const std::string& path);

} // namespace platform
