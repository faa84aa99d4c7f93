// Private-profile (INI) files: "[section]" headers and "name=value" lines. Names are compared
// without regard to case, blanks around names and values are ignored, one pair of surrounding
// quotes is removed from a value, lines without "=" are ignored, the first of duplicate
// sections or names counts, and a missing file reads as empty. A file may begin with a UTF-8 or
// UTF-16 byte-order mark and keeps its encoding when written. Writes go through
// platform::UpdateFile, so concurrent processes neither see half-written files nor lose values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ProfileDialect;

// The rules of an INI entry line ("name=value"), for reading a profile text held in memory.
const ProfileDialect& IniDialect();

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);

// The leading whole number of the value; the default when the value is absent or empty.
std::int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                                  std::int32_t defaultValue, const std::string& file);

// The value of the key in an INI text held in memory, read by the same rules; nothing when the
// section or key is absent.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// Stores the value, or removes the key when value is empty (std::nullopt). Creates the file and
// the section when needed, but not the folder. Returns nonzero on success; 0 when the file
// cannot be written or when the name or value cannot be stored on one line, or a key would not
// read back (one with "=" in it, or one that begins with "["), or a UTF-16 file cannot take the
// change (platform::UpdateProfileFile).
int WritePrivateProfileString(const std::string& section, const std::string& key,
                              const std::optional<std::string>& value, const std::string& file);

// One write of a key's value, or its removal (no value).
struct ProfileEdit {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

// Makes the writes and removals in their order in one locked update of the file (one exchange
// of it), as WritePrivateProfileString makes each: the file holds all of them, or, when the
// result is 0, none. 0 when the file cannot be written or any name or value cannot be stored;
// reason, when given, then receives why. mode, when given, is the mode the file gets (else a
// replaced file keeps its own, platform::UpdateFile).
int WritePrivateProfileEdits(const std::vector<ProfileEdit>& edits, const std::string& file,
                             std::string* reason = nullptr,
                             std::optional<mode_t> mode = std::nullopt);

} // namespace platform
