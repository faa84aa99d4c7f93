// FileTools: files, folders and the special folders of the shared toolkit.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace FileTools {

// Special folder numbers, as the shell numbers them.
enum SpecialFolder : int {
    CommonAppData = 35,         // var/lib under the root
    WindowsFolder = 36,         // var/log: the default debug trace folder lies below it
    ProgramFiles = 38,          // opt
    ProgramFilesX86 = 42,       // none here: ""
    CommonProgramFiles = 43,    // opt/common
    CommonProgramFilesX86 = 44, // none here: ""
};

// The special folder without a trailing "/"; "" for a number that has none here.
std::string GetSpecialFolder(int id);

bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// The file's size in bytes; 0 when it does not exist.
std::int64_t GetFileSize(const std::string& path);

// The time the file was last written (whole seconds); 0 when it does not exist.
std::time_t GetFileWriteTime(const std::string& path);

// Creates the folder with its missing parents; true when it exists afterwards.
bool CreateFolder(const std::string& path);

// The folder part of a file path ("" for a bare name).
std::string GetFolderOfPath(const std::string& path);

// The file-name part of a path: what follows its last "/" (the whole text when it has none).
std::string GetFileName(const std::string& path);

} // namespace FileTools
