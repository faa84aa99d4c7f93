// The debug trace: written only when a debug level is set, one file per program and day in the
// debug folder ("<program>.yyyymmdd.log"). Each line holds the time to the hundredth of a
// second, optionally the memory use, the open descriptor and top-level window counts, an
// indentation that follows procedure entry and exit, and the message.
#pragma once

#include <cstdint>
#include <string>

// Indentation actions of WriteDebugLog.
enum IndentAction : std::int32_t {
    IndentNone = 0,
    IndentAfter = 1,    // indent one level after the line
    UnindentBefore = 2, // unindent one level before the line
    ResetBefore = 3,    // back to level 0 before the line
};

// Writes the line when level passes the filter: debug level -1 writes everything; any other
// non-zero level writes messages whose level (-1 counting as 5) is at most the debug level.
void WriteDebugLog(const std::string& message, std::int32_t level, std::int32_t indentAction);

// Says the text once per process, on standard error (a desktop session keeps that in its
// journal) and in the debug trace: how a log or trace that cannot be written is reported, after
// which the program goes on without it.
void SayOnce(const std::string& text);

// Where a log or trace was not written, for what SayOnce says: "to the file \"<file>\"" where
// its folder is there and may be written (the file itself is at fault), else "in the folder
// \"<folder>\"".
std::string WhereNotWritten(const std::string& folder, const std::string& file);

// Why the trace does not go to the folder that the setting DebugPath names: root takes the
// setting as unset where another user can change its file (RootDistrustOf). "" when the setting
// is used, unset, or a folder was set before it was consulted.
std::string DebugPathRefusal();

// Sets the debug level at start-up, unless one is already set: from the switch "/DEBUG" in the
// program's argument text ("=MAX" 10, "=NORMAL" or "=MEDIUM" 5, "=NONE" or "=OFF" 0, anything
// else 10), or else from the registry value "DebugMode" of HKEY_LOCAL_MACHINE\SOFTWARE\Orvanta.
void InitDebugMode(const std::string& arguments);

// The value that follows key and separator in source, "" when there is none. The key is found
// only at the start of source or right after a delimiter.
std::string GetCommandLineValue(const std::string& source, const std::string& key,
                                const std::string& separator, const std::string& delimiter);

// The own process's working set and page-file usage in bytes.
void GetProcessMemoryUsage(std::uint64_t& workingSet, std::uint64_t& pagefileUsage);
