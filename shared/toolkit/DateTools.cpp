/*
 * Converts between DayTimeRecord stamps, calendar dates, time_t values and ISO text. All calendar
 * arithmetic is done in days since 1 January 1970, and kUnixEpochDay shifts those to and from the
 * record's day numbers. Stamps built from a time_t hold whole seconds, and UtcStampToTime rounds
 * the float seconds back.
 */
#include "shared/toolkit/DateTools.h"

#include <cmath>
#include <cstdio>

namespace DateTools {
namespace {

// Day 0 is 30 December 1899, which is 25569 days before 1 January 1970.
constexpr std::int32_t kUnixEpochDay = 25569;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1 January 1970 of a proleptic Gregorian date, and the reverse.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from 1 March, so January and February belong to the year before and the
    // leap day is the last day of a year.
    y -= m <= 2;
    // An era is 400 years, 146097 days; subtracting 399 makes the division round down for negative
    // years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // doy counts from 1 March: 1 March gives 0 and 1 January (month index 10) gives (1530 + 2) / 5
    // = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1 January 1970 yields era * 146097 + doe = 719468, so subtracting it makes that date day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Month indexes 0 to 9 are March to December and 10, 11 are January and February, which is why
    // the year is raised by one for them.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const auto y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), m, d};
}

} // namespace

CivilDate DayToCivil(std::int32_t day) {
    // Day 25569 becomes 0 days after 1970, which is 1 January 1970.
    return CivilFromDays(day - kUnixEpochDay);
}

std::int32_t CivilToDay(const CivilDate& date) {
    return static_cast<std::int32_t>(DaysFromCivil(date.Year, date.Month, date.Day) +
                                     kUnixEpochDay);
}

DayTimeRecord TimeToStamp(std::time_t time, bool utc) {
    std::tm parts{};
    // The reentrant forms fill the local parts instead of a shared buffer.
    if (utc)
        gmtime_r(&time, &parts);
    else
        localtime_r(&time, &parts);
    CivilDate date{parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                   static_cast<unsigned>(parts.tm_mday)};
    return {CivilToDay(date),
            static_cast<float>(parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec)};
}

std::time_t UtcStampToTime(const DayTimeRecord& stamp) {
    // Seconds is a float, so it is rounded; day 25570 with 60 seconds gives 86460.
    auto seconds = static_cast<std::int64_t>(std::llround(stamp.Seconds));
    return static_cast<std::time_t>((stamp.Day - kUnixEpochDay) * kSecondsPerDay + seconds);
}

std::optional<DayTimeRecord> ParseIsoStamp(const std::string& text) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    // sscanf returns 6 when all six fields match (the %n does not count), and consumed marks where
    // the matched text ends.
    if (std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%n", &year, &month, &day, &hour, &minute,
                    &second, &consumed) != 6)
        return std::nullopt;
    std::string rest = text.substr(static_cast<size_t>(consumed));
    // Only nothing or a single "Z" may follow the seconds, and each field is checked against its
    // range.
    if ((rest != "" && rest != "Z") || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return DayTimeRecord{CivilToDay({year, month, day}),
                         static_cast<float>(hour * 3600 + minute * 60 + second)};
}

std::string FormatDay(std::int32_t day, const char* separator) {
    CivilDate date = DayToCivil(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%s%02u%s%02u", date.Year, separator, date.Month,
                  separator, date.Day);
    return text;
}

std::string FormatSeconds(double seconds, int style) {
    // floor drops any fraction; style 4 leaves out the seconds, and any other style gives
    // hh:nn:ss.
    auto whole = static_cast<long>(std::floor(seconds));
    char text[32];
    if (style == 4)
        std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 3600, whole / 60 % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    return text;
}

std::string TodayText() {
    // Local date with an empty separator, hence "yyyymmdd".
    return FormatDay(TimeToStamp(std::time(nullptr), false).Day, "");
}

DayTimeRecord ResolveDate(double date) {
    if (date == 0)
        return TimeToStamp(std::time(nullptr), false);
    double day = std::floor(date);
    // The whole part is the day and the fraction a part of 86400 seconds: 45000.5 gives day 45000
    // and 43200 seconds.
    return {static_cast<std::int32_t>(day),
            static_cast<float>(std::round((date - day) * kSecondsPerDay))};
}

} // namespace DateTools
