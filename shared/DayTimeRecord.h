// A date as whole days since 30 December 1899 and the seconds since midnight.
#pragma once

#include <cstdint>

struct DayTimeRecord {
    std::int32_t Day = 0;
    float Seconds = 0;
};
