/*
 * Shared routines for starting files and programs, for the rule on which programs root may start,
 * for the Signwell utility and for update-information dates. Refusal texts are built by
 * RootDistrustOf and RefusalOfProgram, where "" means permitted; Permits logs and shows any other
 * text, and MayStartProgramsOf and MayStartProgram wrap it. LaunchSignwell2 chains these checks
 * before it finds and starts the utility through ShellExecuteAndWait.
 * StoreUpdateInformationFileDate records a file's UTC write time as ISO text under a
 * HKEY_CURRENT_USER key, and IsUpdateInformationNewer parses it back to compare.
 */
#include "shared/ovGeneral.h"

#include "platform/FileStatus.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "platform/ProcessInfo.h"
#include "platform/Processes.h"
#include "shared/CSettings.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/modReg2Ini.h"
#include "shared/toolkit/DateTools.h"
#include "shared/toolkit/FileTools.h"

namespace {

const char* const kSignwellKey = "SOFTWARE\\Orvanta\\Utils\\Signwell v2";
const char* const kUpdateDateValue = "UpdateInformationFileDateUTC";

// An "AppLocation" that is missing or set empty reads as "", so both fall back to the common
// program files path.
std::string SignwellFolder() {
    std::string folder = RegGetString(HKEY_LOCAL_MACHINE, kSignwellKey, "AppLocation", "");
    WriteDebugLog("Read Override from Registry? :" + folder, 10, IndentNone);
    if (folder.empty()) {
        folder = FileTools::GetSpecialFolder(FileTools::CommonProgramFiles) +
                 "/Veltrane Shared/Signwell";
        WriteDebugLog("No Reg Override so Checking folder location", 10, IndentNone);
    }
    return folder;
}

} // namespace

bool IsProcessRunning(pid_t processId) {
    return platform::ProcessExists(processId);
}

// Non-executable files go to the desktop opener without the root check; executables start only
// when MayStartProgram permits. pid stays 0 when refused or failed, so nothing is waited for.
void ShellExecuteAndWait(const std::string& file, bool wait) {
    pid_t pid = 0;
    if (!platform::IsExecutableFile(file))
        pid = platform::OpenWithDesktop(file);
    else if (MayStartProgram(file))
        pid = platform::StartProcess(file, {});
    if (wait && pid != 0)
        platform::WaitForChild(pid);
}

std::string RootDistrustOf(const std::string& file) {
    if (!platform::RunsAsRoot())
        return "";
    std::string why = platform::WhyOthersMayChange(file);
    if (why.empty())
        return "";
    std::string distrust =
        "Zelvane runs as root, and other users can change that file (" + why + ")";
    // The lock hint is added only when the path equals the machine settings file or the machine
    // hive exactly, as strings.
    if (file == IniLocationOf(kSettingsKey).file || file == platform::LocalMachineHivePath())
        distrust += "; an administrator locks the configuration with \"sudo zelvane-access lock\"";
    return distrust;
}

std::string RefusalOfProgramsIn(const std::string& file) {
    std::string distrust = RootDistrustOf(file);
    return distrust.empty()
               ? ""
               : "The programs that \"" + file + "\" names are not started: " + distrust;
}

std::string RefusalOfFolderIn(const std::string& file, const std::string& what,
                              const std::string& folder, const std::string& distrust) {
    return "The " + what + " \"" + folder + "\" that \"" + file +
           "\" names is not used: " + distrust;
}

std::string RefusalOfProgram(const std::string& program) {
    if (!platform::RunsAsRoot())
        return "";
    // The check is made on the file that FindProgram resolves, not on the bare name.
    std::string file = platform::FindProgram(program);
    return file.empty() ? "" : platform::ProgramRefusal(file);
}

std::string WhyProgramDidNotStart(const std::string& program) {
    std::string file = platform::FindProgram(program);
    // "not found" covers both an unresolved name and a resolved path whose status reports no file
    // at all.
    if (file.empty() || platform::StatusOf(file).Kind == platform::FileKind::None)
        return "not found";
    return platform::IsExecutableFile(file) ? "it could not be started" : "not executable";
}

void LogRefusal(const std::string& refusal) {
    WriteToLogFile(refusal);
    WriteDebugLog(refusal, 1, IndentNone);
}

namespace {

// True when there is no refusal; otherwise it is logged and shown.
bool Permits(const std::string& refusal) {
    if (refusal.empty())
        return true;
    LogRefusal(refusal);
    platform::ShowMessageBox(refusal, platform::MessageIcon::Exclamation);
    return false;
}

} // namespace

bool MayStartProgramsOf(const std::string& file) {
    return Permits(RefusalOfProgramsIn(file));
}

bool MayStartProgram(const std::string& program) {
    return Permits(RefusalOfProgram(program));
}

SignwellLaunch LaunchSignwell2() {
    WriteDebugLog("Start ovGeneral:LaunchSignwell2", 10, IndentAfter);
    // The settings file is judged before SignwellFolder reads its AppLocation, so a folder from a
    // distrusted file is never used to find a program.
    if (!MayStartProgramsOf(IniLocationOf(kSignwellKey).file)) {
        WriteDebugLog("Exit ovGeneral:LaunchSignwell2 - Refused", 10, UnindentBefore);
        return SignwellLaunch::Refused;
    }
    std::string program = platform::JoinPath(SignwellFolder(), "Signwell2");
    WriteDebugLog("Looking for " + program, 10, IndentNone);
    // Checking existence before the root check makes a missing utility NotInstalled instead of a
    // refusal.
    if (!FileTools::FileExists(program)) {
        WriteDebugLog("Exit ovGeneral:LaunchSignwell2 - Couldn't find Signwell.exe", 10,
                      UnindentBefore);
        return SignwellLaunch::NotInstalled;
    }
    if (!MayStartProgram(program)) {
        WriteDebugLog("Exit ovGeneral:LaunchSignwell2 - Refused", 10, UnindentBefore);
        return SignwellLaunch::Refused;
    }
    WriteDebugLog("Calling ShellExecuteOpen", 10, IndentNone);
    ShellExecuteAndWait(program, true);
    WriteDebugLog("Finish ovGeneral:LaunchSignwell2", 10, UnindentBefore);
    return SignwellLaunch::Started;
}

bool IsRunningOnWow64() {
    return platform::RunsAs32BitOn64BitKernel();
}

void CopyStringToByteArray(std::vector<unsigned char>& bytes, const std::string& text) {
    // Every byte is written, for example 4 bytes from "ab" become 'a', 'b', 0, 0; a longer text is
    // cut.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

std::string FormatIsoDateTime(const DayTimeRecord& stamp) {
    // FormatDay's default "-" separator and FormatSeconds' default style 2 give "YYYY-MM-DD" and
    // "hh:nn:ss".
    return DateTools::FormatDay(stamp.Day) + "T" + DateTools::FormatSeconds(stamp.Seconds);
}

bool IsUpdateInformationNewer(const std::string& file, const std::string& subKey) {
    if (!FileTools::FileExists(file))
        return false;
    std::string recorded = RegGetString(HKEY_CURRENT_USER, subKey, kUpdateDateValue, "");
    if (recorded.empty())
        return true;
    auto stamp = DateTools::ParseIsoStamp(recorded);
    // Text that does not parse gives time 0, so any existing file then counts as newer.
    std::time_t recordedTime = stamp ? DateTools::UtcStampToTime(*stamp) : 0;
    // Both sides are whole UTC seconds; the comparison is strict, so a file with exactly the
    // recorded time is not newer.
    return FileTools::GetFileWriteTime(file) > recordedTime;
}

void StoreUpdateInformationFileDate(const std::string& file, const std::string& subKey) {
    if (!FileTools::FileExists(file))
        return;
    // true asks for UTC, which is what UtcStampToTime expects when IsUpdateInformationNewer reads
    // it back.
    auto stamp = DateTools::TimeToStamp(FileTools::GetFileWriteTime(file), true);
    // The formatted text is never empty, so the "" default never turns this write into a removal.
    RegSetString(HKEY_CURRENT_USER, subKey, kUpdateDateValue, FormatIsoDateTime(stamp), "");
}
