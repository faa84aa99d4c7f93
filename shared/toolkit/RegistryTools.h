// RegistryTools: the registry (hive files, see platform/RegistryHive.h).
#pragma once

#include <cstdint>
#include <string>

namespace RegistryTools {

// The stored value, or the default when it is absent. A number read as text gives its decimal
// form; a text read as a number gives its leading whole number.
std::int32_t ReadRegLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                         std::int32_t defaultValue);
std::string ReadRegString(std::uint32_t root, const std::string& subKey, const std::string& name,
                          const std::string& defaultValue);

// Reads the text value SubKeyRef of the key KeyName under KeyRoot from the registry itself into
// KeyVal (a number gives its decimal text). False, with KeyVal empty, when the key or value is
// absent or does not fit into 1,024 characters with its terminating NUL.
bool GetKeyValue(std::uint32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                 std::string& KeyVal);

// Stores the value; a value equal to the default removes it. True on success.
bool WriteRegLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                  std::int32_t value, std::int32_t defaultValue);
bool WriteRegString(std::uint32_t root, const std::string& subKey, const std::string& name,
                    const std::string& value, const std::string& defaultValue);

} // namespace RegistryTools
