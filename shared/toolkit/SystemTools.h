// SystemTools: time stamps and the drives of the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SystemTools {

// The local time now, formatted with a strftime pattern.
std::string LocalTimeText(const char* pattern);

// The local time as "yyyy-mm-dd hh:nn:ss": the first column of an event-log line.
std::string TimeStampText();

// The drives of the Windows drive type (1 declared but not mounted, 2 removable, 3 fixed,
// 4 network, 5 optical, 6 RAM disk). Linux has no drive letters: where Windows gives one
// character per drive, this gives one mount point per drive (platform/Drives.h).
std::vector<std::string> DriveLettersOfType(std::int32_t driveType);

} // namespace SystemTools
