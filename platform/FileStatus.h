// What a path names: its kind, size and last write time, whether we may run it, whether we may
// make files beside it, and whether other users may change it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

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

// Whether we may make and replace files in the folder that holds path, as a save does: 0, or the
// errno why not. Where that folder is missing, the nearest folder above it counts, in which the
// save would make the missing ones.
int FolderWriteError(const std::string& path);

// Whether we may not make files in the folder only because its group may not write it, as in a
// folder of the machine-wide configuration while it is locked: a set-group-ID folder of root's,
// whose group is one of ours, without the group's write bit.
bool ClosedToItsGroup(const std::string& folder);

// Why users other than root and ourselves could change the file that path names, or put another
// in its place: "" when none can. As sshd looks at its users' files, every folder from "/" down
// to the one that holds the file, every link on the way and the file itself must belong to root
// or to us and be writable by no one else. A folder above the file's own may be writable by
// others when it is sticky, as /tmp is: others may then neither rename nor remove what is ours.
// Where the file or a folder is missing, the nearest folder above it holds it, since it could be
// made there. The answer names the culprit and why, e.g. the folder "/srv/conf" is writable by
// the group staff.
std::string WhyOthersMayChange(const std::string& path);

// The name of a user or a group, or its number where the system knows none.
std::string UserName(uid_t user);
std::string GroupName(gid_t group);

} // namespace platform
