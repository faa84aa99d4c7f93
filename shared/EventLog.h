// The event log: one file a day, "yyyymmdd.log" in the folder of the setting LogLocation,
// shared by the main program and every test runner. A line is a time stamp, a TAB and the
// message, ended by CR LF; the message CR LF alone writes an empty line.
#pragma once

#include <string>

void WriteToLogFile(const std::string& message);

// Today's date as "yyyymmdd" (local time).
std::string TodayText();
