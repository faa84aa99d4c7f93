// The registry, kept as one text file per hive in the registry export format:
//   REGEDIT4
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Orvanta]
//   "DebugMode"=dword:0000000a
//   "DebugPath"="/var/log/trace"
// Key and value names are compared without regard to case. A missing file is an empty hive. A
// hive may begin with a UTF-8 or UTF-16 byte-order mark and keeps its encoding when written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum RootKey : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
};

struct RegistryValue {
    bool isNumber = false;    // dword:XXXXXXXX
    std::uint32_t number = 0; // the dword, when isNumber
    std::string text;         // the string value, otherwise
};

// The root's name as the registry writes it ("HKEY_LOCAL_MACHINE"), its number for any other.
std::string RootKeyName(std::uint32_t root);

// The value, or nothing when the hive, key or value does not exist (or is of another type). A
// value that Windows itself keeps is answered from the system when the hive lacks it
// (platform/SystemRegistry.h).
std::optional<RegistryValue> ReadRegistryValue(std::uint32_t root, const std::string& subKey,
                                               const std::string& name);

// Stores the value, or removes it when value is empty. False when the hive cannot be written,
// the root has no hive here, a name or text does not fit on one line, the sub-key has outer
// blanks (which would not read back), or a UTF-16 hive cannot take the change
// (platform::UpdateProfileFile).
bool WriteRegistryValue(std::uint32_t root, const std::string& subKey, const std::string& name,
                        const std::optional<RegistryValue>& value);

} // namespace platform
