// CoreTools: general routines of the shared toolkit, and the process-wide debug settings.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace CoreTools {

// Debug trace level and folder, one value each per process (level 0 and "" until set).
std::int32_t DebugLevel();
void SetDebugLevel(std::int32_t level);
const std::string& DebugPath();
void SetDebugPath(const std::string& path);

// The text padded on the left with the pad character to at least width characters.
std::string PadText(const std::string& text, int width, char padCharacter);

// The text before its first NUL character (the whole text when it holds none).
std::string StripNulls(const std::string& text);

// Appends text (and CR LF when addLineBreak) with one write, creating the file but not its
// folder, so that lines of concurrent writers never interleave (platform::AppendToFile: another
// user's link is not followed). False when it cannot; reason, when given, then receives why.
bool AppendToFile(const std::string& file, bool addLineBreak, const std::string& text,
                  std::string* reason = nullptr);

// The text from position start (counting from 1) up to the next delimiter, or to the end of
// text. delimiterPos receives the delimiter's position, 0 when none follows. ignoreCase
// compares the delimiter without regard to case; trim removes blanks around the token.
std::string ExtractToken(const std::string& text, int start, const std::string& delimiter,
                         int& delimiterPos, bool ignoreCase, bool trim);

// The line with the item name, separator and value appended, items apart by delimiter. A value
// that holds a blank, begins with a double quote or begins or ends with a tab is written in
// double quotes (double quotes inside it cannot be carried and are left out); encode
// percent-encodes the value instead.
std::string AddArgument(const std::string& line, const std::string& name, const std::string& value,
                        const std::string& separator, bool encode, const std::string& delimiter);

// Reverses the percent-encoding of AddArgument.
std::string DecodeArgValueEx(const std::string& value);

// The key filter of text boxes: the character code to keep for a typed key, 0 to discard it.
// Mode 1, numeric entry, keeps the digits "0" to "9" and the control keys (codes below 32, such
// as backspace and the clipboard's Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z) and discards every other
// key; any other mode keeps every key.
std::int16_t FilterKeyAscii(std::int16_t keyAscii, std::int32_t mode);

struct ProcessInfo {
    pid_t ProcessId = 0;
};

// The show states of RunProgram.
constexpr std::int32_t kShowHidden = 0;
constexpr std::int32_t kShowNormal = 1;
constexpr std::int32_t kShowMinimisedNoActivate = 7;
constexpr std::int32_t kShowDefault = 10;

// Starts program with the arguments; with waitForEnd it returns after the program has ended.
// The result is the process id, 0 when the program was not started. A program started
// minimised (kShowMinimisedNoActivate) has its first windows minimised as they appear, where the
// desktop can (platform::MinimiseWindowsOf); the other show states start it as it opens itself,
// since no program can be made to start hidden.
pid_t RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 bool waitForEnd, std::int32_t showState, ProcessInfo& processInfo);

// True when another instance of this program runs for the user (this call then fails to take
// the instance lock; the first caller keeps it for the life of the process).
bool PreviousInstanceRunning();

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high);
std::int64_t MaxOf(std::int64_t a, std::int64_t b);

} // namespace CoreTools
