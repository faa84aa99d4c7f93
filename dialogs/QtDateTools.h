// DateTools for the windows: the days that DateTools counts as Qt's calendar dates. The part free
// of Qt is in shared/toolkit/DateTools.h.
#pragma once

#include <QDate>
#include <cstdint>

namespace DateTools {

// The calendar date of a day as DateTools counts days.
QDate DateOfDay(std::int32_t day);

} // namespace DateTools
