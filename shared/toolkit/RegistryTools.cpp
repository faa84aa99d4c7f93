/*
 * Converts between the store's values, which hold either a number or a text, and the int32 and
 * string forms callers use. Reads fall back to the default when platform::ReadRegistryValue finds
 * nothing. Writes hand over no value at all when the value equals the default.
 */
#include "shared/toolkit/RegistryTools.h"

#include "platform/RegistryHive.h"

#include <cstdlib>

namespace RegistryTools {

// So a text of 1,023 characters is the longest GetKeyValue accepts.
constexpr size_t kKeyValueBuffer = 1024; // characters, the terminating NUL included

std::int32_t ReadRegLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                         std::int32_t defaultValue) {
    auto value = platform::ReadRegistryValue(root, subKey, name);
    if (!value)
        return defaultValue;
    if (value->isNumber)
        return static_cast<std::int32_t>(value->number);
    // strtol takes the leading decimal number: "12abc" gives 12 and "abc" gives 0.
    return static_cast<std::int32_t>(std::strtol(value->text.c_str(), nullptr, 10));
}

std::string ReadRegString(std::uint32_t root, const std::string& subKey, const std::string& name,
                          const std::string& defaultValue) {
    auto value = platform::ReadRegistryValue(root, subKey, name);
    if (!value)
        return defaultValue;
    return value->isNumber ? std::to_string(static_cast<std::int32_t>(value->number)) : value->text;
}

bool GetKeyValue(std::uint32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                 std::string& KeyVal) {
    auto value = platform::ReadRegistryValue(KeyRoot, KeyName, SubKeyRef);
    std::string text;
    // Unlike ReadRegString, the number is formatted here without the cast to int32.
    if (value)
        text = value->isNumber ? std::to_string(value->number) : value->text;
    if (!value || text.size() >= kKeyValueBuffer) {
        KeyVal.clear();
        return false;
    }
    KeyVal = text;
    return true;
}

bool WriteRegLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                  std::int32_t value, std::int32_t defaultValue) {
    std::optional<platform::RegistryValue> stored;
    // The int32 is kept as its uint32 bit pattern: -1 is stored as 4294967295 and reads back as -1
    // through ReadRegLong's cast.
    if (value != defaultValue)
        stored = platform::RegistryValue{true, static_cast<std::uint32_t>(value), ""};
    return platform::WriteRegistryValue(root, subKey, name, stored);
}

bool WriteRegString(std::uint32_t root, const std::string& subKey, const std::string& name,
                    const std::string& value, const std::string& defaultValue) {
    std::optional<platform::RegistryValue> stored;
    if (value != defaultValue)
        stored = platform::RegistryValue{false, 0, value};
    return platform::WriteRegistryValue(root, subKey, name, stored);
}

} // namespace RegistryTools
