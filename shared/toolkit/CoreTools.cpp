/*
 * General toolkit helpers: the process-wide debug level and path, token extraction, building
 * argument lines with quoted or percent-encoded values and decoding them, a key filter, starting
 * programs, a single-instance check and small numeric helpers. The debug settings are plain shared
 * state with no locking, read and written through their getters and setters. AddArgument's encode
 * option pairs with DecodeArgValueEx, which reverses PercentEncoded.
 */
#include "shared/toolkit/CoreTools.h"

#include "platform/FileStore.h"
#include "platform/HexText.h"
#include "platform/Locations.h"
#include "platform/Processes.h"
#include "platform/Text.h"

#include <algorithm>

namespace CoreTools {
namespace {

// The mode value that FilterKeyAscii treats as numeric entry.
constexpr std::int32_t kNumericEntry = 1;

std::int32_t gDebugLevel = 0;

// A function-local static is built on its first call, so the path exists even when it is used
// during another file's static initialisation.
std::string& DebugPathValue() {
    static std::string path;
    return path;
}

// from must not exceed text's size; the case-insensitive path compares each character pair with
// platform::SameLetter and returns npos when nothing matches.
size_t FindFrom(const std::string& text, const std::string& what, size_t from, bool ignoreCase) {
    if (!ignoreCase)
        return text.find(what, from);
    auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                             what.begin(), what.end(), platform::SameLetter);
    return found == text.end() ? std::string::npos : static_cast<size_t>(found - text.begin());
}

// Letters, digits, "-_.~" and the path characters "/", "\" and ":" pass through unencoded.
bool IsUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::string_view("-_.~/\\:").find(static_cast<char>(c)) != std::string_view::npos;
}

// Each other byte becomes '%' with its high then low hex digit, so a blank becomes "%20".
std::string PercentEncoded(const std::string& value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : value) {
        if (IsUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

// Reading an unquoted value drops its outer tabs: a value with them goes in quotes too.
std::string QuotedIfNeeded(const std::string& value) {
    // A value with no blank, no leading quote and no blanks at either end (TrimBlanks leaves it as
    // is) is returned bare.
    if (value.find(' ') == std::string::npos && !value.starts_with('"') &&
        platform::TrimBlanks(value) == value)
        return value;
    std::string inner = value;
    // Every double quote inside is dropped, so say "hi" becomes "say hi" in quotes.
    std::erase(inner, '"');
    return '"' + inner + '"';
}

} // namespace

std::int32_t DebugLevel() {
    return gDebugLevel;
}
void SetDebugLevel(std::int32_t level) {
    gDebugLevel = level;
}
const std::string& DebugPath() {
    return DebugPathValue();
}
void SetDebugPath(const std::string& path) {
    DebugPathValue() = path;
}

std::string PadText(const std::string& text, int width, char padCharacter) {
    // A negative width counts as 0, and a text already long enough is returned whole, never cut:
    // "7", 3, '0' gives "007".
    size_t wanted = width > 0 ? static_cast<size_t>(width) : 0;
    return text.size() >= wanted ? text : std::string(wanted - text.size(), padCharacter) + text;
}

std::string StripNulls(const std::string& text) {
    // With no NUL, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

bool AppendToFile(const std::string& file, bool addLineBreak, const std::string& text,
                  std::string* reason) {
    return platform::AppendToFile(file, addLineBreak ? text + "\r\n" : text, reason);
}

std::string ExtractToken(const std::string& text, int start, const std::string& delimiter,
                         int& delimiterPos, bool ignoreCase, bool trim) {
    // Set first so that delimiterPos is 0 on every early return.
    delimiterPos = 0;
    if (start < 1 || static_cast<size_t>(start) > text.size())
        return "";
    size_t from = static_cast<size_t>(start) - 1;
    // An empty delimiter is not searched for, so the token runs to the end of text.
    size_t found =
        delimiter.empty() ? std::string::npos : FindFrom(text, delimiter, from, ignoreCase);
    // For "a,b" from start 1 with ",", found is 1, the token is "a" and delimiterPos becomes 2,
    // the delimiter's 1-based position.
    std::string token = text.substr(from, found == std::string::npos ? found : found - from);
    if (found != std::string::npos)
        delimiterPos = static_cast<int>(found) + 1;
    return trim ? std::string(platform::TrimBlanks(token)) : token;
}

std::string AddArgument(const std::string& line, const std::string& name, const std::string& value,
                        const std::string& separator, bool encode, const std::string& delimiter) {
    std::string item = name + separator + (encode ? PercentEncoded(value) : QuotedIfNeeded(value));
    // The first item gets no leading delimiter.
    return line.empty() ? item : line + delimiter + item;
}

std::string DecodeArgValueEx(const std::string& value) {
    std::string decoded;
    for (size_t i = 0; i < value.size(); ++i) {
        // A '%' needs two characters after it and both must be hex digits; otherwise it is kept as
        // written, so "%4G" stays "%4G".
        bool escape = value[i] == '%' && i + 2 < value.size();
        int high = escape ? platform::HexDigitValue(value[i + 1]) : -1;
        int low = escape ? platform::HexDigitValue(value[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += value[i];
        }
    }
    return decoded;
}

std::int16_t FilterKeyAscii(std::int16_t keyAscii, std::int32_t mode) {
    if (mode != kNumericEntry)
        return keyAscii;
    // Codes 0 to 31 are the control keys kept in numeric mode.
    bool control = keyAscii >= 0 && keyAscii < 32;
    bool digit = keyAscii >= '0' && keyAscii <= '9';
    return control || digit ? keyAscii : std::int16_t{0};
}

pid_t RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 bool waitForEnd, std::int32_t showState, ProcessInfo& processInfo) {
    // A process id of 0 marks a failed start, so minimising and waiting are both skipped.
    processInfo.ProcessId = platform::StartProcess(program, arguments);
    if (processInfo.ProcessId != 0 && showState == kShowMinimisedNoActivate)
        platform::MinimiseWindowsOf(processInfo.ProcessId);
    if (processInfo.ProcessId != 0 && waitForEnd)
        platform::WaitForChild(processInfo.ProcessId);
    return processInfo.ProcessId;
}

bool PreviousInstanceRunning() {
    // The lock is keyed by the program's file name; failing to take it means another process holds
    // it.
    return !platform::AcquireSingleInstanceLock(platform::ProgramFileName());
}

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    // std::clamp requires low not greater than high.
    return std::clamp(value, low, high);
}

std::int64_t MaxOf(std::int64_t a, std::int64_t b) {
    return std::max(a, b);
}

} // namespace CoreTools
