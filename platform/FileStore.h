// Whole-file reads and safe replacement of small text files shared by several processes.
//
// A file that is a symbolic link stands for the link's target: that is what is read, locked and
// replaced. Every reader and writer of such a file locks the hidden lock file beside it
// (".<name>.lock", advisory flock): readers shared, writers exclusive. A writer writes the new
// text into a hidden companion file (".<name>.swap"), atomically exchanges it with the file and
// empties it, so readers see either the old or the new file, never a half-written one, a writer
// that dies midway leaves the file whole, and concurrent writers never undo each other's
// changes. A writer killed before it could empty the companion leaves a copy of the old or new
// text there; whoever takes the lock next empties it. The new file keeps the old one's mode and,
// where the writer may give it, its group.
//
// Only regular files of at most 1 MiB are read; anything else (a device, a pipe, a folder, a
// larger file) counts as a file that cannot be read.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into content (left empty unless the result is Ok), without locking: as
// many bytes as its size says when it is opened (files under /proc, which say none, read empty).
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Reads the whole file under a shared lock. In a folder that this process may not write, where
// the lock file is missing or not this process's to open, the file is read without a lock.
ReadResult ReadSharedFile(const std::string& path, std::string& content);

// Changes a file under an exclusive lock: reads it, lets edit change the text and replaces the
// file with the result. A missing file starts empty; a file that exists but cannot be read is
// left alone. edit returns whether it changed the text; an unchanged text is not written. The
// result is true when the file holds the edited text afterwards; otherwise the file is as it was
// and reason, when given, receives why ("Permission denied", "not a regular file").
bool UpdateFile(const std::string& path, const std::function<bool(std::string&)>& edit,
                std::string* reason = nullptr);

// While one lives, the file replacements of this thread are made durable: the new text is
// synced to disk before the exchange and the folder after it, so a power loss leaves the old
// file or the new one, never an empty one. The dialogs' saves use it; single writes do not.
class DurableReplacements {
public:
    DurableReplacements();
    ~DurableReplacements();
    DurableReplacements(const DurableReplacements&) = delete;
    DurableReplacements& operator=(const DurableReplacements&) = delete;

private:
    bool outer_;
};

// Appends text to the file with one write on a descriptor opened for appending, creating the
// file (mode 0644; 0664 in a set-group-ID folder that its group may write) but not its folder,
// so that lines of concurrent writers never interleave. False when it cannot.
bool AppendToFile(const std::string& path, const std::string& text);

// Receives one line of text, once per file and process, when a file is not read because it is
// not a regular file or is too large (the debug trace takes it).
void SetRefusedFileHandler(std::function<void(const std::string&)> handler);

} // namespace platform
