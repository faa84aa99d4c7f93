/*
 * Converts a DateTools day count to a QDate through its civil year, month and day.
 */
#include "dialogs/QtDateTools.h"

#include "shared/toolkit/DateTools.h"

namespace DateTools {

QDate DateOfDay(std::int32_t day) {
    CivilDate date = DayToCivil(day);
    return QDate(date.Year, static_cast<int>(date.Month), static_cast<int>(date.Day));
}

} // namespace DateTools
