// Whole-file reads and safe replacement of small text files shared by several processes.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into content (left empty unless the result is Ok).
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Changes a file: under an exclusive advisory lock of the file's folder (which every writer
// through this function takes), reads the file, lets edit change the text and atomically
// replaces the file with the result, so readers see either the old or the new file, never a
// half-written one, and concurrent writers never undo each other's changes. A missing file
// starts empty; a file that exists but cannot be read is left alone. edit returns whether it
// changed the text; an unchanged text is not written. The result is true when the file holds
// the edited text afterwards.
bool UpdateFile(const std::string& path, const std::function<bool(std::string&)>& edit);

} // namespace platform
