#include "shared/ovGeneral.h"

#include "platform/PrivateProfile.h"

int WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& file, const std::string& defaultValue) {
    std::optional<std::string> stored;
    if (value != defaultValue)
        stored = value;
    return platform::WritePrivateProfileString(section, key, stored, file);
}
