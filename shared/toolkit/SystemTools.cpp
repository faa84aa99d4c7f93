/*
 * Formats the current local time and passes drive queries on to the platform.
 */
#include "shared/toolkit/SystemTools.h"

#include "platform/Drives.h"

#include <ctime>

namespace SystemTools {

std::string LocalTimeText(const char* pattern) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's tm, so concurrent calls share no static result.
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, pattern, &local);
    return text;
}

std::string TimeStampText() {
    return LocalTimeText("%Y-%m-%d %H:%M:%S");
}

std::vector<std::string> DriveLettersOfType(std::int32_t driveType) {
    return platform::MountPointsOfType(driveType);
}

} // namespace SystemTools
