#include "shared/EventLog.h"

#include "platform/Text.h"
#include "shared/CSettings.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DateTools.h"
#include "shared/toolkit/SystemTools.h"

namespace {

constexpr std::string_view kEmptyLine = "\r\n";

const CSettings& LogSettings() {
    static const CSettings settings;
    return settings;
}

void AppendToLog(const std::string& folder, bool addLineBreak, const std::string& text) {
    std::string reason;
    std::string file = LogFilePath(folder, DateTools::TodayText());
    if (!CoreTools::AppendToFile(file, addLineBreak, text, &reason))
        SayOnce("The event log cannot be written " + WhereNotWritten(folder, file) + ": " + reason);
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

void WriteToLogFile(const std::string& message) {
    WriteToLogFolder(LogSettings().LogLocation(), message);
}

void WriteChangeToLogFile(const std::string& change, const std::string& logFolder) {
    for (const std::string& message : {std::string(kEmptyLine), change, std::string(kEmptyLine)})
        WriteToLogFolder(logFolder, message);
}
