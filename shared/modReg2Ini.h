// Registry-style settings access. Values under the maker's key "SOFTWARE\Orvanta" of
// HKEY_LOCAL_MACHINE live in Settings.ini files under the common application data folder;
// every other key goes to the registry. Nothing is cached: each call reads or writes the file.
#pragma once

#include "platform/Credentials.h"
#include "platform/PrivateProfile.h"
#include "platform/RegistryHive.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// Writes the value into the INI file, or removes the key when the value equals the default
// (compared exactly, case included). Nonzero on success.
int WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& file, const std::string& defaultValue);

// A save that failed: the file that could not be written, and why.
struct SaveFailure {
    std::string file;
    std::string reason;
};

// Writes and removals gathered first and stored together: each settings file changes in one
// locked update (one exchange of the file), so that a crash or another process finds all of its
// new values or none. Values under the maker's key (the settings files) and the secrets of the
// credentials file can be gathered.
class RegUpdate {
public:
    // Gathers the value as RegSetString and RegSetLong write it (a value equal to the default
    // is removed). False, and nothing gathered, for a key outside the maker's key.
    bool SetString(std::uint32_t root, const std::string& subKey, const std::string& name,
                   const std::string& value, const std::string& defaultValue);
    bool SetLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                 std::int32_t value, std::int32_t defaultValue);
    // Gathers a secret of the credentials file (platform/Credentials.h), removed when empty.
    void SetCredential(const std::string& name, const std::string& secret);

    // Stores what was gathered and forgets it: first the secrets in one update of the
    // credentials file, then each settings file in one update, in the order of their first
    // value; a file whose text does not change is not written. At the first file that cannot be
    // written it stops: false, with that file and the reason in failure; the files written
    // before it are put back (platform::FileSave), so nothing of the save remains. Each file is
    // synced to disk before it replaces the old one, so a power loss, too, leaves the old or the
    // new file.
    bool Commit(SaveFailure& failure);

private:
    std::vector<platform::CredentialEdit> secrets_;
    std::vector<std::pair<std::string, std::vector<platform::ProfileEdit>>> files_;
};

// Whether a save of values under the maker's sub-key could be stored: false, with the folder and
// the reason in failure, when we may not make files in the folder of its settings file (nor, where
// that folder is missing, in the nearest folder above it, in which the save would make it).
bool MaySave(const std::string& subKey, SaveFailure& failure);

// Where a redirected sub-key is stored: the settings file and its section.
struct IniLocation {
    std::string file;
    std::string section;
};
IniLocation IniLocationOf(const std::string& subKey);
