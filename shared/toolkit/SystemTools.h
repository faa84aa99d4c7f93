// SystemTools: time stamps.
#pragma once

#include <string>

namespace SystemTools {

// The local time now, formatted with a strftime pattern.
std::string LocalTimeText(const char* pattern);

// The local time as "yyyy-mm-dd hh:nn:ss": the first column of an event-log line.
std::string TimeStampText();

} // namespace SystemTools
