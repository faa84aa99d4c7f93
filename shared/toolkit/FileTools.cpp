/*
 * Answers file and folder questions with one platform::StatusOf call each, treating anything but a
 * regular file as absent for size and write time. It also maps the shell's special-folder numbers
 * to platform folders and splits paths on "/" only.
 */
#include "shared/toolkit/FileTools.h"

#include "platform/FileStatus.h"
#include "platform/FileStore.h"
#include "platform/Locations.h"

namespace FileTools {

std::string GetSpecialFolder(int id) {
    switch (id) {
    case CommonAppData:
        return platform::CommonAppDataFolder();
    case WindowsFolder:
        return platform::SystemLogFolder();
    case ProgramFiles:
        return platform::ProgramFilesFolder();
    case CommonProgramFiles:
        return platform::CommonProgramFilesFolder();
    // ProgramFilesX86, CommonProgramFilesX86 and any unknown number end here.
    default:
        return "";
    }
}

bool FolderExists(const std::string& path) {
    return platform::StatusOf(path).Kind == platform::FileKind::Folder;
}

bool FileExists(const std::string& path) {
    return platform::StatusOf(path).Kind == platform::FileKind::Regular;
}

std::int64_t GetFileSize(const std::string& path) {
    platform::FileStatus status = platform::StatusOf(path);
    return status.Kind == platform::FileKind::Regular ? status.Size : 0;
}

std::time_t GetFileWriteTime(const std::string& path) {
    platform::FileStatus status = platform::StatusOf(path);
    return status.Kind == platform::FileKind::Regular ? status.WriteTime : 0;
}

bool CreateFolder(const std::string& path) {
    if (!path.empty())
        platform::MakeFolder(path);
    // The result comes from this check, not from MakeFolder, so a folder that already exists gives
    // true.
    return FolderExists(path);
}

std::string GetFolderOfPath(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    // E.g. "a/b/c" gives "a/b", "/a" gives "/" and "a" gives "".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string GetFileName(const std::string& path) {
    // With no "/", rfind gives npos and npos + 1 wraps to 0, so the whole text comes back; "a/b/"
    // gives "".
    return path.substr(path.rfind('/') + 1);
}

} // namespace FileTools
