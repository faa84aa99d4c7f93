// The steps that give the machine-wide configuration its owners and modes (zelvane-access), all
// through descriptors. No step follows a link that is not root's: paths are walked one folder at
// a time, each opened without following links, and a link is followed only when the link that
// was looked at is root's (its target is read from that very link). No step checks a name and
// then changes the name: it opens what is there without following links, looks at the
// descriptor and changes the descriptor. A file is never changed in place: it gets a new file,
// a copy made beside it with its owner, group and mode from the start and renamed over it, so
// that no descriptor opened before the step writes into what is read after it. No folder or
// file that a step gives its owner keeps an access or default ACL (each removed is said), so
// that nobody outside the group keeps a right that the mode does not show.
#pragma once

#include "platform/Descriptor.h"

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace platform {

// Receives one line of what a step changed or found.
using SayLine = std::function<void(const std::string&)>;

// The group and the mode that a step gives; the owner is always root.
struct Ownership {
    gid_t group = 0;
    mode_t mode = 0;
};

// The owner, group and mode of what the descriptor holds, as ls names them: "root:zelvane 2755";
// "" when it cannot be looked at.
std::string OwnerAndModeOf(int fd);

// Says "<path>: <before> -> <now>" when the owner, group or mode of what fd holds is no longer
// before; nothing when before is "" (what the step made is no news).
void SayChange(const std::string& path, const std::string& before, int fd, const SayLine& say);

// Opens the folder that path names (from "/", or the working folder for a relative path), one
// name at a time, following root's links only; with make, missing folders are made (mode 0755).
// The descriptor only passes through the folder (O_PATH): it serves the steps inside it and
// fstat. Invalid, with reason, when it cannot.
Descriptor OpenFolderPath(const std::string& path, bool make, std::string& reason);

// A folder that a step owns, and its owner, group and mode before ("" when the step made it).
struct OwnedFolder {
    Descriptor folder;
    std::string before;
};

// Gives the folder name in parent (path names it in what is said) the owner root and the
// ownership's group and mode, without ACLs, making it when missing. A link of root's is
// followed; another user's link is removed, and anything else that is not a folder moved aside,
// each said. Nothing is said of the new mode (SayChange). Invalid, with reason, when it cannot.
OwnedFolder OwnFolder(int parent, const std::string& name, const std::string& path,
                      Ownership ownership, const SayLine& say, std::string& reason);

// Gives the file name in folder (path names it) a new file with the owner root and the
// ownership's group and mode, without ACLs, a copy of its bytes, and says the change. A link of
// root's stays as it is; another user's link is removed. What is not copied is moved aside as
// "<name>.<kind>.XXXXXX" and said: what is not a regular file (a folder, a pipe, a socket, a
// device: "not-a-file"), a file with more than one name, which may stand for any file of the
// system ("more-names"), one larger than Zelvane reads (kLargestFile, "too-large", also when it
// grows while it is copied) and one that cannot be opened ("unreadable"). Opening waits for a
// write lease that another process holds until the kernel breaks it (within
// fs.lease-break-time); while the step holds the file open, nobody takes a lease again. A missing
// file (one moved aside too) is made empty with make, and otherwise left missing. False, with
// reason, when it cannot: the old file then stays at its place.
bool RenewFile(int folder, const std::string& name, const std::string& path, Ownership ownership,
               bool make, const SayLine& say, std::string& reason);

// Gives each regular file with one name in the folder (folderPath names it) for which take holds
// the group and the group's read and write bits, keeping its owner (no set-ID or execute bit
// stays) and removing its ACL, and says each change: the event logs and traces that every member
// appends to and reads.
void ShareFilesWithGroup(int folder, const std::string& folderPath,
                         const std::function<bool(const std::string&)>& take, gid_t group,
                         const SayLine& say);

// Says each name in the folder (folderPath names it) that is not root's, with its kind, owner,
// group and mode: what members left inside a configuration folder, which a step leaves as it is.
void SayOthersLeftovers(int folder, const std::string& folderPath, const SayLine& say);

// A folder or file of the configuration, whether it is a folder, and whether the group may
// write it.
struct LockedPlace {
    std::string path;
    bool folder = false;
    bool groupWrites = false;
};

// Why others than root may change one of the places: "\"<path>\" is <owner and mode>" for the
// first that is not root's or that others (or the group, where it may not) may write, or
// "\"<path>\": <why it cannot be looked at>"; "" when every one is root's alone. What is missing
// counts as root's, so does a link of root's at a file's place (it is not followed, as the
// steps leave it); a folder's path is walked as the steps walk it.
std::string WhyNotRootsAlone(const std::vector<LockedPlace>& places);

} // namespace platform
