// Whole-file reads and safe replacement of small text files shared by several processes and
// users.
//
// A change of a file never writes into it: the new text goes into a fresh temporary file beside
// it (".<name>.XXXXXX", a name that did not exist, so that nothing another user leaves there is
// written through or blocks the change), made with its final mode (or tighter) before its first
// byte, which is atomically exchanged with the file, and the old file is removed. So readers need
// no lock and see either the old or the new file, never a half-written one, and a writer that
// dies midway leaves the file whole. Writers of one file take turns under an exclusive lock
// (flock) on a lock file beside it, ".<name>.writing", which only those who may write the folder
// can open (mode 0600, 0660 where the folder's group may write the folder), so a reader cannot
// hold it; its holder removes it before letting go. Anything else at its place (a link, a
// folder, a file that others may open, the lock of an owner who may no longer write the folder)
// is moved aside to a temporary name, never followed. A
// writer waits for the lock only while another writer holds it, at most 3 seconds while it does
// not change hands, and a change takes 10 seconds in all, and then gives up saying so. A writer
// that may not write the folder takes no lock (it can only find that nothing changes). A writer
// that finds the file replaced while it waited starts again on the new one, within the same 10
// seconds.
//
// A writer (a change or an append) goes to its file one folder at a time from "/" (or the
// current folder), following only the symbolic links that are its own or root's and that sit in
// a folder that nobody else can change (platform::FolderWalk): another user's link, for the file
// or for a folder on the way, is never followed, nor root's that a member moved into a folder of
// the group, so nobody leads another user's writes into a file of their choosing. The file itself
// is opened without following a link, and everything after works on the folder reached and the file
// opened. What is written must be a regular file. Nothing is ever written into a file with more
// than one name (a hard link may stand for a file that the writer would not otherwise write): a
// change replaces the name anyway, and an append starts the file afresh under its name (the
// name removed and a new file made there), where the writer may remove the name. Saved files
// carry read and write bits only, never set-user-ID, set-group-ID, sticky or execute bits. Why a
// file was refused (a link that may not be followed, not a regular file) is said once per
// process to the handler below.
//
// Only regular files of at most 1 MiB are read; anything else (a device, a pipe, a folder, a
// larger file) counts as a file that cannot be read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The largest file that is read, far beyond any real configuration.
inline constexpr size_t kLargestFile = size_t{1} << 20;

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into content (left empty unless the result is Ok), links followed: as
// many bytes as its size says when it is opened (files under /proc, which say none, read empty).
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Changes a file: reads it, lets edit change the text and replaces the file with the result. A
// missing file starts empty; a file that exists but cannot be read is left alone. edit returns
// whether it changed the text; an unchanged text is not written, and nothing is created. The
// replacement keeps the old file's read and write bits and, where the writer may give it, its
// group (in a set-group-ID folder the folder's group, which every file made there takes); mode,
// when given, is the mode the file gets instead (its read and write bits). A new
// file gets mode when given, in a set-group-ID folder (the machine-wide configuration's) 0644,
// or 0664 where the folder's group may write the folder, and elsewhere what the umask leaves of
// 0666. The result is true when the file holds the edited text afterwards; otherwise the file is
// as it was and reason, when given, receives why ("Permission denied", "not a regular file", "a
// link that another user made", "a link in a folder that others can change", "another process has
// been writing it for too long; try again later").
bool UpdateFile(const std::string& path, const std::function<bool(std::string&)>& edit,
                std::string* reason = nullptr, std::optional<mode_t> mode = std::nullopt);

// One save of several files (a dialog's OK). While one lives, the replacements that this thread
// makes are synced to disk (the new text before it replaces the file, the folder after it), so a
// power loss leaves the old file or the new one, never an empty one, and each is remembered, so
// that a save whose later file cannot be written can put back the earlier ones. Single writes
// outside a save are not synced.
class FileSave {
public:
    FileSave();
    ~FileSave();
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;

    // Puts back what the save changed, the newest change first: each file that still holds the
    // save's text gets its old text and mode again, and a file that the save created is removed.
    // A file changed by someone else since is left as it is.
    void PutBack();

    // Notes a replacement that the save made.
    struct Change {
        std::string file;                  // the file replaced, as the writer named it
        std::optional<std::string> before; // nothing when the save created it
        std::string after;
        mode_t mode = 0; // the old file's
    };
    void Remember(Change change);

private:
    std::vector<Change> changes_;
    FileSave* outer_;
};

// Appends text to the file with one write on a descriptor opened for appending, creating the
// file (with the mode of a new file above: 0664 in a set-group-ID folder that its group may
// write, so that every member appends to the day's log that another began) but not its folder,
// so that lines of concurrent writers never interleave. A file with more than one name is begun
// afresh (above); so is one whose name holds what the writer may not append to (a pipe, a
// folder, a file under another process's lease or that the writer may not write, a file that can
// take no more because it stands at the largest size its file system allows or its owner is over
// the quota, a link that it may not follow or that leads to any of these), which is moved aside
// to a temporary name in the name's own folder, where the writer may write that folder. False when
// it cannot, also when the file keeps being replaced while it is opened ("another process kept
// replacing it"); reason, when given, then receives why. It never answers true for a line that it
// did not write.
bool AppendToFile(const std::string& path, const std::string& text, std::string* reason = nullptr);

// Makes the folder that path names, and those missing on the way to it, as a writer goes to a
// file (above): one folder at a time, through no link that a writer would not follow, so that no
// folder is made where another user's link leads. What is made follows the umask (0777 less it),
// and takes the group of a set-group-ID folder above it. False when the folder is not there
// afterwards; reason, when given, then receives why.
bool MakeFolder(const std::string& path, std::string* reason = nullptr);

// Receives one line of text, once per file and process, when a file is not read because it is
// not a regular file or is too large, or not written because it is reached through another
// user's link, is not a regular file or has more than one name that cannot be removed, naming
// the file and why (the debug trace takes it).
void SetRefusedFileHandler(std::function<void(const std::string&)> handler);

} // namespace platform
