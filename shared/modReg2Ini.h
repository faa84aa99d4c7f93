// Registry-style settings access. Values under the maker's key "SOFTWARE\Orvanta" of
// HKEY_LOCAL_MACHINE live in Settings.ini files under the common application data folder;
// every other key goes to the registry. Nothing is cached: each call reads or writes the file.
#pragma once

#include "platform/RegistryHive.h"

#include <cstdint>
#include <string>

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

std::int32_t RegGetLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                        std::int32_t defaultValue);
std::string RegGetString(std::uint32_t root, const std::string& subKey, const std::string& name,
                         const std::string& defaultValue);

// A value equal to the default is removed rather than stored. True when written or removed.
bool RegSetLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                std::int32_t value, std::int32_t defaultValue);
bool RegSetString(std::uint32_t root, const std::string& subKey, const std::string& name,
                  const std::string& value, const std::string& defaultValue);

// Where a redirected sub-key is stored: the settings file and its section.
struct IniLocation {
    std::string file;
    std::string section;
};
IniLocation IniLocationOf(const std::string& subKey);
