// The event log: one file a day, "yyyymmdd.log" in the folder of the setting LogLocation,
// shared by the main program and every test runner. A line is a time stamp, a TAB and the
// message, ended by CR LF; the message CR LF alone writes an empty line, and a message that ends
// with CR LF is followed by one. Any other control byte in a message is written visibly ("^@"
// for NUL, see platform::VisibleControls), so that no message can add or break lines.
#pragma once

#include <cstdint>
#include <string>

// The folder that the event log goes to, and why not the one that the setting LogLocation names.
struct LogFolderInForce {
    std::string folder;
    std::string refusal; // "" when the setting is used
};
// The setting LogLocation, or its default where root takes the setting as unset: when another
// user can change the settings file (RootDistrustOf), or, for a folder other than the default,
// that folder (platform::WhyOthersMayChange). The refusal then says why, for the event log.
LogFolderInForce EventLogFolder();

void WriteToLogFile(const std::string& message);
// The entry of a saved change of the settings: the change between two empty lines, in the event
// log of the folder in force when the change was made.
void WriteChangeToLogFile(const std::string& change, const std::string& logFolder);

// The date of a day number (days since 30 December 1899) as "yyyymmdd".
std::string DayText(std::int32_t day);

// The event log of the day ("yyyymmdd" as DateTools::TodayText and DayText give it) in the log
// folder.
std::string LogFilePath(const std::string& folder, const std::string& dayText);
