/*
 * Maps a test type number to its display name, with "Unknown" for any other number.
 */
#include "shared/modZelvane.h"

#include "shared/toolkit/CoreTools.h"

std::string TestTypeName(std::int32_t testType) {
    static const char* const kNames[kTestTypeCount] = {
        "Network Address Available", "Network Location Available",
        "Drive Letter Ready",        "Wait for Time",
        "Wave Out Device",           "Wave In Device",
        "SQL Server Instance"};
    // Clamp changes any value outside 0 to 6, so a changed result means out of range: 9 clamps to
    // 6 and is refused.
    if (CoreTools::Clamp(testType, 0, kTestTypeCount - 1) != testType)
        return "Unknown";
    return kNames[testType];
}
