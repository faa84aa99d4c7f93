// A walk to a folder one name at a time, from "/" or from a folder given, that passes only through
// folders and through the symbolic links of root and of one user (a writer's own): another user's
// link, wherever it sits, is never followed, so nobody leads the walk into a folder of their
// choosing. Nor is a link that sits in a folder that others can change (one that belongs to anyone
// but root, the walker or the link's owner, or that its group or everyone may write and that is not
// sticky), since anyone who may write that folder may have moved the link there from elsewhere.
// Each name is opened without following a link and looked at through that descriptor;
// a link is followed only when the link opened is one that may be followed, and its target is
// read from that very link. At most 40 links are followed on one walk, as the kernel's own limit.
// A folder on the way is only passed through (O_PATH), which needs no right to read it.
#pragma once

#include "platform/Descriptor.h"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// Reads what the link that link holds (opened O_PATH | O_NOFOLLOW) says, from that very link:
// 0, or errno's number when it cannot (ENOENT for an empty target, ENAMETOOLONG for one of
// PATH_MAX bytes or more).
int ReadLink(int link, std::string& target);

// Why a walk stopped.
struct WalkFailure {
    // errno's number: ENOTDIR where name is neither a folder nor a link, ELOOP after too many
    // links, EPERM where name is a link that the walk may not follow.
    int error = 0;
    // The name in a folder on the way where it stopped; "" when no one name is to blame (too many
    // links, a link whose target cannot be read).
    std::string name;
    // The owner of the link at name that the walk may not follow.
    std::optional<uid_t> linkOwner;
    // Whether the link at name sits in a folder that others can change.
    bool openFolder = false;
};

class FolderWalk {
public:
    // Follows the links of root and of linkOwner; with make, missing folders are made (folderMode,
    // less the umask), those on the way to a link's target too.
    FolderWalk(uid_t linkOwner, bool make, mode_t folderMode = 0755)
        : linkOwner_(linkOwner), make_(make), folderMode_(folderMode) {}

    // Opens (O_PATH) the folder that path names: from "/" for an absolute path, otherwise from the
    // folder at (AT_FDCWD: the working folder). Invalid, with Failure() saying why, when it cannot.
    Descriptor Open(int at, const std::string& path);

    // Where the walk goes on from name in the folder, opened itself (O_PATH | O_NOFOLLOW; info its
    // status): a link's target (from that folder) when the walk may follow the link, and for what
    // is no link (a link replaced meanwhile) name itself, to be looked at again. Each counts as a
    // link followed, so that a place which keeps changing ends the walk too. False, with Failure()
    // saying why, when the walk may not go on.
    bool Follow(int folder, int link, const struct stat& info, const std::string& name,
                std::string& next);

    const WalkFailure& Failure() const { return failure_; }

private:
    // Opens the folder name in folder, or where the link name leads.
    Descriptor Step(int folder, const std::string& name);
    // Notes why the walk stopped.
    void Fail(int error, const std::string& name = "", std::optional<uid_t> linkOwner = {},
              bool openFolder = false);
    // Whether others than root, the walker and the link's owner can change the folder.
    bool OthersChange(int folder, uid_t linkOwner) const;

    uid_t linkOwner_;
    bool make_;
    mode_t folderMode_;
    int links_ = 0;
    WalkFailure failure_;
};

} // namespace platform
