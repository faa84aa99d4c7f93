/*
 * Writes the debug trace. WriteDebugLog drops any line that Passes rejects, moves the shared
 * indentation, finds the folder through DebugFolder and appends a TraceLine to the program's file
 * for the day. DebugFolder reads the DebugPath setting at most once, and DebugPathRefusal shares
 * that one consultation. A trace that cannot be written goes to SayOnce, which calls WriteDebugLog
 * in turn; its set of texts already said keeps this from repeating. InitDebugMode sets the level
 * that Passes and TraceLine read, taken from the argument text or else from the settings.
 */
#include "shared/DebugTrace.h"

#include "platform/FileStatus.h"
#include "platform/FileStore.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "platform/ProcessInfo.h"
#include "platform/Text.h"
#include "shared/CommandLine.h"
#include "shared/modReg2Ini.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DateTools.h"
#include "shared/toolkit/FileTools.h"
#include "shared/toolkit/RegistryTools.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

namespace {

const char* const kMakerKey = "SOFTWARE\\Orvanta";

// Levels of indentation, four blanks each. Only lines that pass the filter change it, because
// WriteDebugLog returns before any indent action for a dropped line.
int gIndentation = 0;
// Set before the setting is read, so the setting is read once even when it turns out empty or
// refused.
bool gRegistryConsulted = false;

bool Passes(std::int32_t level) {
    // Example: at debug level 5, a message of level 10 is dropped because 10 > 5, and one of level
    // -1 is written because 5 <= 5. At debug level -1 both are written, and at 0 neither is.
    std::int32_t debugLevel = CoreTools::DebugLevel();
    if (debugLevel == 0)
        return false;
    return debugLevel == -1 || (level == -1 ? 5 : level) <= debugLevel;
}

std::string gDebugPathRefusal;

// Takes the setting DebugPath, once, unless a folder is set already or root takes the setting as
// unset (RootDistrustOf), which gDebugPathRefusal then says.
void ConsultDebugPath() {
    if (!CoreTools::DebugPath().empty() || gRegistryConsulted)
        return;
    gRegistryConsulted = true;
    std::string file = IniLocationOf(kMakerKey).file;
    std::string distrust = RootDistrustOf(file); // before anything is read from it
    std::string folder = RegGetString(HKEY_LOCAL_MACHINE, kMakerKey, "DebugPath", "");
    if (folder.empty())
        return;
    if (!distrust.empty()) {
        gDebugPathRefusal = RefusalOfFolderIn(file, "trace folder", folder, distrust);
        return;
    }
    // The trailing slash lets WriteDebugLog put the folder and the file name straight together.
    if (!folder.ends_with('/'))
        folder += '/';
    CoreTools::SetDebugPath(folder);
}

std::string DebugFolder() {
    ConsultDebugPath();
    if (!CoreTools::DebugPath().empty())
        return CoreTools::DebugPath();
    // Used while no folder is set, including when the setting was empty or refused.
    return FileTools::GetSpecialFolder(FileTools::WindowsFolder) + "/DebugFiles/";
}

// "hh:nn:ss" and the fraction of the second as ".00" (rounded, so .995 and more shows 1.00).
std::string TimeColumns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    // Adding half a hundredth before dividing rounds to the nearest hundredth: 123,456,789 ns
    // gives (128,456,789 / 10,000,000) = 12, shown as ".12".
    long hundredths = (now.tv_nsec + 5000000L) / 10000000L;
    char fraction[24];
    if (hundredths >= 100)
        std::snprintf(fraction, sizeof fraction, "1.00");
    else
        std::snprintf(fraction, sizeof fraction, ".%02ld", hundredths);
    return std::string(time) + fraction;
}

std::string TraceLine(const std::string& message) {
    std::string line = TimeColumns();
    // Only at level 10 and above. Debug level -1 lets every message through but leaves these two
    // columns out.
    if (CoreTools::DebugLevel() >= 10) {
        std::uint64_t workingSet = 0;
        std::uint64_t pagefileUsage = 0;
        GetProcessMemoryUsage(workingSet, pagefileUsage);
        line += " " + CoreTools::PadText(std::to_string(workingSet), 10, ' ') + " " +
                CoreTools::PadText(std::to_string(pagefileUsage), 10, ' ');
    }
    line += " G:" + CoreTools::PadText(std::to_string(platform::OpenHandleCount()), 5, ' ');
    line += " U:" + CoreTools::PadText(std::to_string(platform::TopLevelWindowCount()), 5, ' ');
    // Example: at indentation 2, eight blanks and then one more blank come before the message.
    return line + std::string(4 * static_cast<size_t>(gIndentation), ' ') + " " + message;
}

std::string ProgramBaseName() {
    std::string name = platform::ProgramFileName();
    // For a name with no dot, rfind gives npos and substr keeps the whole name; "a.b.c" gives
    // "a.b".
    return name.substr(0, name.rfind('.'));
}

// A settings file that is not read (a device, or far too large) is said once in the trace.
[[maybe_unused]] const bool gRefusedFilesTraced = [] {
    platform::SetRefusedFileHandler(
        [](const std::string& note) { WriteDebugLog(note, 5, IndentNone); });
    return true;
}();

} // namespace

void WriteDebugLog(const std::string& message, std::int32_t level, std::int32_t indentAction) {
    if (!Passes(level))
        return;
    // Unindenting stops at 0, so an UnindentBefore without a matching IndentAfter cannot make the
    // indentation negative.
    if (indentAction == UnindentBefore)
        gIndentation = std::max(gIndentation - 1, 0);
    else if (indentAction == ResetBefore)
        gIndentation = 0;
    std::string folder = DebugFolder();
    if (!FileTools::CreateFolder(folder)) {
        platform::ShowMessageBox("The Debug Files folder could not be created in '" + folder + "'!",
                                 platform::MessageIcon::Exclamation);
        return;
    }
    // The program name without its extension and the day's text, e.g.
    // "<folder><program>.<day>.log", so each program gets its own file for each day.
    std::string file = folder + ProgramBaseName() + "." + DateTools::TodayText() + ".log";
    std::string reason;
    if (!CoreTools::AppendToFile(file, true, TraceLine(message), &reason))
        SayOnce("The debug trace cannot be written " + WhereNotWritten(folder, file) + ": " +
                reason);
    // Applied after the write, so the line that opens a level stays at the outer indentation. The
    // early return after a failed folder creation skips this step.
    if (indentAction == IndentAfter)
        ++gIndentation;
}

std::string DebugPathRefusal() {
    ConsultDebugPath();
    return gDebugPathRefusal;
}

std::string WhereNotWritten(const std::string& folder, const std::string& file) {
    if (platform::StatusOf(folder).Kind == platform::FileKind::Folder &&
        platform::FolderWriteError(file) == 0)
        return "to the file \"" + file + "\"";
    return "in the folder \"" + folder + "\"";
}

void SayOnce(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> said;
    {
        std::lock_guard lock(mutex);
        // The text enters the set before it is written. When the trace write below fails again and
        // WriteDebugLog calls back with the same text, this returns instead of recursing.
        if (!said.insert(text).second)
            return;
    }
    // Written after the lock is released, because WriteDebugLog may call SayOnce again and a
    // std::mutex cannot be locked twice by one thread.
    std::fprintf(stderr, "%s\n", text.c_str());
    WriteDebugLog(text, 1, IndentNone); // a trace that cannot be written says this only here
}

void InitDebugMode(const std::string& arguments) {
    if (CoreTools::DebugLevel() != 0)
        return;
    // The whole text is lower-cased, so "/DEBUG" and "/Debug" both match, and the value below is
    // compared in lower case.
    std::string lower = platform::LowerCase(platform::TrimBlanks(arguments));
    if (lower.find("/debug") == std::string::npos) {
        // The registry is consulted only when the switch is absent.
        CoreTools::SetDebugLevel(
            RegistryTools::ReadRegLong(HKEY_LOCAL_MACHINE, kMakerKey, "DebugMode", 0));
        return;
    }
    // Example: "/debug=normal /x" gives "normal" and level 5, while a bare "/debug" gives "" and
    // level 10.
    std::string value = platform::LowerCase(GetCommandLineValue(lower, "/debug", "=", " "));
    std::int32_t level = 10;
    if (value == "normal" || value == "medium")
        level = 5;
    else if (value == "none" || value == "off")
        level = 0;
    CoreTools::SetDebugLevel(level);
}

std::string GetCommandLineValue(const std::string& source, const std::string& key,
                                const std::string& separator, const std::string& delimiter) {
    // prefixDelimiter is true, so the key counts only at the start or right after a delimiter.
    return ReadItemValue(source, key, separator, delimiter, true);
}

void GetProcessMemoryUsage(std::uint64_t& workingSet, std::uint64_t& pagefileUsage) {
    auto usage = platform::CurrentMemoryUsage();
    workingSet = usage.workingSet;
    pagefileUsage = usage.pagefileUsage;
}
