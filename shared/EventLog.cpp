#include "shared/EventLog.h"

#include "shared/CSettings.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DateTools.h"
#include "shared/toolkit/SystemTools.h"

#include <cstdio>

namespace {

const CSettings& LogSettings() {
    static const CSettings settings;
    return settings;
}

} // namespace

std::string TodayText() {
    return SystemTools::LocalTimeText("%Y%m%d");
}

std::string DayText(std::int32_t day) {
    DateTools::CivilDate date = DateTools::DayToCivil(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u", date.Year, date.Month, date.Day);
    return text;
}

std::string LogFilePath(const std::string& folder, const std::string& dayText) {
    return folder + "/" + dayText + ".log";
}

void WriteToLogFile(const std::string& message) {
    WriteDebugLog("WriteToLogFile " + message, 10, 0);
    std::string file = LogFilePath(LogSettings().LogLocation(), TodayText());
    if (message == "\r\n")
        CoreTools::AppendToFile(file, false, message);
    else
        CoreTools::AppendToFile(file, true, SystemTools::TimeStampText() + "\t" + message);
}
