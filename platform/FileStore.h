// Whole-file reads and safe replacement of small text files shared by several processes.
//
// Every reader and writer of such a file locks the file's folder (advisory flock): readers
// shared, writers exclusive. A writer writes the new text into a hidden companion file
// (".<name>.swap"), atomically exchanges it with the file and empties it, so readers see
// either the old or the new file, never a half-written one, a writer that dies midway leaves the
// file whole, no old text lingers, and concurrent writers never undo each other's changes.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into content (left empty unless the result is Ok), without locking.
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Reads the whole file under a shared lock of its folder.
ReadResult ReadSharedFile(const std::string& path, std::string& content);

// Changes a file under an exclusive lock of its folder: reads it, lets edit change the text and
// replaces the file with the result. A missing file starts empty; a file that exists but cannot
// be read is left alone. edit returns whether it changed the text; an unchanged text is not
// written. The result is true when the file holds the edited text afterwards.
bool UpdateFile(const std::string& path, const std::function<bool(std::string&)>& edit);

// Appends text to the file with one write on a descriptor opened for appending, creating the
// file (mode 0644) but not its folder, so that lines of concurrent writers never interleave.
// False when it cannot.
bool AppendToFile(const std::string& path, const std::string& text);

} // namespace platform
