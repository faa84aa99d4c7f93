#include "shared/EventLog.h"

#include "shared/CSettings.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/SystemTools.h"

namespace {

const CSettings& LogSettings() {
    static const CSettings settings;
    return settings;
}

} // namespace

std::string TodayText() {
    return SystemTools::LocalTimeText("%Y%m%d");
}

void WriteToLogFile(const std::string& message) {
    WriteDebugLog("WriteToLogFile " + message, 10, 0);
    std::string file = LogSettings().LogLocation() + "/" + TodayText() + ".log";
    if (message == "\r\n")
        CoreTools::AppendToFile(file, false, message);
    else
        CoreTools::AppendToFile(file, true, SystemTools::TimeStampText() + "\t" + message);
}
