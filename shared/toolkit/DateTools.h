// DateTools: dates as DayTimeRecord (whole days since 30 December 1899 and seconds since
// midnight), converted to and from points in time and ISO-8601 text.
#pragma once

#include "shared/DayTimeRecord.h"

#include <ctime>
#include <optional>
#include <string>

namespace DateTools {

struct CivilDate {
    int Year;
    unsigned Month;
    unsigned Day;
};

// The calendar date of a day number, and the day number of a calendar date.
CivilDate DayToCivil(std::int32_t day);
std::int32_t CivilToDay(const CivilDate& date);

// The point in time as a stamp in UTC or in local time (whole seconds).
DayTimeRecord TimeToStamp(std::time_t time, bool utc);
// The point in time of a stamp given in UTC.
std::time_t UtcStampToTime(const DayTimeRecord& stamp);

// "YYYY-MM-DDThh:nn:ss" (a trailing "Z" is accepted); nothing for any other text.
std::optional<DayTimeRecord> ParseIsoStamp(const std::string& text);

// The day as "YYYY-MM-DD", or with another separator between its parts ("" for "YYYYMMDD").
std::string FormatDay(std::int32_t day, const char* separator = "-");
// Today's date as "yyyymmdd" (local time).
std::string TodayText();

// Seconds since midnight as "hh:nn:ss" (style 2) or "hh:nn" (style 4), 24-hour clock.
std::string FormatSeconds(double seconds, int style = 2);

// A date value (OLE Automation: days since 30 December 1899, the fraction the time of day) as a
// stamp; 0, no date, resolves to the present moment in local time.
DayTimeRecord ResolveDate(double date);

} // namespace DateTools
