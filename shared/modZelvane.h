// Test types and their display names.
#pragma once

#include <cstdint>
#include <string>

enum TestType : std::int32_t {
    TestPing = 0,      // a network address answers a ping
    TestFolder = 1,    // a network location (folder or share) exists
    TestDrive = 2,     // a drive is ready
    TestWait = 3,      // a number of seconds has passed
    TestWaveOut = 4,   // a sound output device is present
    TestWaveIn = 5,    // a sound input device is present
    TestSqlServer = 6, // an SQL Server instance accepts a login
};
constexpr std::int32_t kTestTypeCount = 7;

// "Network Address Available" ... "SQL Server Instance", or "Unknown" outside 0 to 6.
std::string TestTypeName(std::int32_t testType);
