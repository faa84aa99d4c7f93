// SystemTools: time stamps.
#pragma once

#include <string>

namespace SystemTools {

// The local time as "yyyy-mm-dd hh:nn:ss": the first column of an event-log line.
std::string TimeStampText();

} // namespace SystemTools
