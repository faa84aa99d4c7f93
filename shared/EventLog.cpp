#include "shared/EventLog.h"

#include "platform/FileStatus.h"
#include "platform/ProcessInfo.h"
#include "platform/Text.h"
#include "shared/CSettings.h"
#include "shared/DebugTrace.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DateTools.h"
#include "shared/toolkit/FileTools.h"
#include "shared/toolkit/SystemTools.h"

namespace {

constexpr std::string_view kEmptyLine = "\r\n";

const CSettings& LogSettings() {
    static const CSettings settings;
    return settings;
}

// How a user outside the group of the configuration's log folder comes to write it: "" for any
// other folder, for root (whom the group lets do nothing more), or where we are in its group (or
// that of the configuration's folder, while the log folder is missing).
std::string GroupRemedy(const std::string& folder) {
    if (folder != DefaultLogLocation() || platform::RunsAsRoot())
        return "";
    platform::FileStatus status = platform::StatusOf(folder);
    if (status.Kind == platform::FileKind::None)
        status = platform::StatusOf(FileTools::GetFolderOfPath(folder));
    if (status.Kind == platform::FileKind::None || platform::InGroup(status.Group))
        return "";
    std::string user = platform::UserName(platform::EffectiveUser());
    std::string group = platform::GroupName(status.Group);
    return "; an administrator adds the user " + user + " to the group " + group +
           " (\"sudo adduser " + user + " " + group + "\")";
}

void AppendToLog(const std::string& folder, bool addLineBreak, const std::string& text) {
    std::string reason;
    std::string file = LogFilePath(folder, DateTools::TodayText());
    if (!CoreTools::AppendToFile(file, addLineBreak, text, &reason))
        SayOnce("The event log cannot be written " + WhereNotWritten(folder, file) + ": " + reason +
                GroupRemedy(folder));
}

// A message may end with CR LF for an empty line after its own; no other control byte goes into
// the log, so that no message can cut a line short, add lines or hide text.
void WriteToLogFolder(const std::string& logFolder, const std::string& message) {
    WriteDebugLog("WriteToLogFile " + message, 10, 0);
    if (message == kEmptyLine) {
        AppendToLog(logFolder, false, message);
        return;
    }
    std::string_view text = message;
    bool emptyLineAfter = text.ends_with(kEmptyLine);
    if (emptyLineAfter)
        text.remove_suffix(kEmptyLine.size());
    std::string line = SystemTools::TimeStampText() + "\t" + platform::VisibleControls(text);
    if (emptyLineAfter)
        line += kEmptyLine;
    AppendToLog(logFolder, true, line);
}

} // namespace

std::string DayText(std::int32_t day) {
    return DateTools::FormatDay(day, "");
}

std::string LogFilePath(const std::string& folder, const std::string& dayText) {
    return folder + "/" + dayText + ".log";
}

LogFolderInForce EventLogFolder() {
    std::string file = IniLocationOf(kSettingsKey).file;
    // Judged before anything is read: once only root can change the file, only root can have
    // changed what is read.
    std::string distrust = RootDistrustOf(file);
    std::string folder = LogSettings().LogLocation();
    if (folder == DefaultLogLocation())
        return {folder, ""};
    if (!distrust.empty())
        return {DefaultLogLocation(), RefusalOfFolderIn(file, "log folder", folder, distrust)};
    std::string why = platform::RunsAsRoot() ? platform::WhyOthersMayChange(folder) : "";
    if (why.empty())
        return {folder, ""};
    return {DefaultLogLocation(),
            "The log folder \"" + folder +
                "\" is not used: Zelvane runs as root, and other users can change that folder (" +
                why +
                "); an administrator gives it to root, writable by root alone, or chooses "
                "another in Options"};
}

void WriteToLogFile(const std::string& message) {
    WriteToLogFolder(EventLogFolder().folder, message);
}

void WriteChangeToLogFile(const std::string& change, const std::string& logFolder) {
    for (const std::string& message : {std::string(kEmptyLine), change, std::string(kEmptyLine)})
        WriteToLogFolder(logFolder, message);
}
