// The runner's command line: the items "ReplyPort", "TestType", "Primary" (1 or 0) and "Data"
// as key=value, apart by blanks. The main program writes it; the runner reads each item by its
// key.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kReplyPortItem = "ReplyPort";
inline constexpr const char* kTestTypeItem = "TestType";
inline constexpr const char* kPrimaryItem = "Primary";
inline constexpr const char* kDataItem = "Data";

// The whole line for one test; a value with a blank (or a leading double quote) goes in double
// quotes, without the double quotes it holds.
std::string TesterCommandLine(std::int32_t replyPort, std::int32_t testType, bool isPrimary,
                              const std::string& data);
