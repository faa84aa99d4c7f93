/*
 * Sends registry reads and writes under the maker key of HKEY_LOCAL_MACHINE to INI files below the
 * common application data folder, and passes every other key to RegistryTools. IniLocationOf turns
 * a subkey into a file and a section. Single writes through RegSet* go out at once. RegUpdate
 * instead gathers edits per file and credentials, then Commit writes the credentials first and the
 * files in the order they were first used. A value equal to its default is written as a removal.
 */
#include "shared/modReg2Ini.h"

#include "platform/FileStatus.h"
#include "platform/FileStore.h"
#include "platform/Text.h"
#include "shared/toolkit/FileTools.h"
#include "shared/toolkit/RegistryTools.h"

#include <algorithm>
#include <system_error>

namespace {

const std::string kMakerKey = "SOFTWARE\\Orvanta";

bool IsRedirected(std::uint32_t root, const std::string& subKey) {
    return root == HKEY_LOCAL_MACHINE && platform::BeginsWithName(subKey, kMakerKey);
}

// The maker key is dropped wherever it begins, and then one leading backslash goes. Example:
// "<maker key>\UTILS\Foo" gives "UTILS\Foo".
std::string WithoutMakerKey(const std::string& subKey) {
    std::string rest;
    for (size_t i = 0; i < subKey.size();) {
        if (platform::BeginsWithName(std::string_view(subKey).substr(i), kMakerKey)) {
            i += kMakerKey.size();
        } else {
            rest += subKey[i++];
        }
    }
    return rest.starts_with('\\') ? rest.substr(1) : rest;
}

// Splits at each backslash, keeping empty parts: "a\\b" with two backslashes gives "a", "", "b",
// and "" gives one empty part.
std::vector<std::string> SplitParts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = text.find('\\', start)) != std::string::npos; start = slash + 1)
        parts.push_back(text.substr(start, slash - start));
    parts.push_back(text.substr(start));
    return parts;
}

void AppendPart(std::string& text, const std::string& part, char separator) {
    // The separator goes only between parts, never in front of the first.
    if (!text.empty())
        text += separator;
    text += part;
}

// The value to store: none (a removal) when it equals the default.
std::optional<std::string> UnlessDefault(const std::string& value,
                                         const std::string& defaultValue) {
    if (value == defaultValue)
        return std::nullopt;
    return value;
}

void CreateFolderOf(const std::string& file) {
    // The result is not checked here; the write that follows has to fail on its own.
    FileTools::CreateFolder(FileTools::GetFolderOfPath(file));
}

} // namespace

int WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& file, const std::string& defaultValue) {
    // RegSetString treats a non-zero result as success.
    return platform::WritePrivateProfileString(section, key, UnlessDefault(value, defaultValue),
                                               file);
}

bool RegUpdate::SetString(std::uint32_t root, const std::string& subKey, const std::string& name,
                          const std::string& value, const std::string& defaultValue) {
    // Only redirected keys are gathered. The false result tells the caller that nothing was taken.
    if (!IsRedirected(root, subKey))
        return false;
    auto location = IniLocationOf(subKey);
    // The search is linear and a new file goes at the end, so files keep the order in which they
    // were first used, and their edits keep the order of the calls.
    auto file = std::find_if(files_.begin(), files_.end(),
                             [&](const auto& gathered) { return gathered.first == location.file; });
    if (file == files_.end())
        file = files_.insert(file, {location.file, {}});
    file->second.push_back({location.section, name, UnlessDefault(value, defaultValue)});
    return true;
}

bool RegUpdate::SetLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                        std::int32_t value, std::int32_t defaultValue) {
    // Both numbers are compared as decimal text, so a value that equals its default becomes a
    // removal.
    return SetString(root, subKey, name, std::to_string(value), std::to_string(defaultValue));
}

void RegUpdate::SetCredential(const std::string& name, const std::string& secret) {
    // An empty secret becomes a removal.
    secrets_.push_back({name, UnlessDefault(secret, "")});
}

bool RegUpdate::Commit(SaveFailure& failure) {
    // Taking the gathered edits out first leaves the object empty, whether the commit succeeds or
    // fails.
    auto secrets = std::exchange(secrets_, {});
    auto files = std::exchange(files_, {});
    platform::FileSave save;
    // Credentials are written before any settings file. A failure there names the credentials file
    // and writes no settings file.
    if (!secrets.empty() && !platform::WriteCredentials(secrets, &failure.reason)) {
        failure.file = platform::CredentialsFilePath();
        return false;
    }
    for (const auto& [file, edits] : files) {
        CreateFolderOf(file);
        if (!platform::WritePrivateProfileEdits(edits, file, &failure.reason)) {
            failure.file = file;
            // The first file that fails ends the commit, and the files after it are not attempted.
            save.PutBack();
            return false;
        }
    }
    return true;
}

bool MaySave(const std::string& subKey, SaveFailure& failure) {
    std::string file = IniLocationOf(subKey).file;
    int error = platform::FolderWriteError(file);
    if (error == 0)
        return true;
    // The failure names the folder, with the system's text for the error number.
    failure = {FileTools::GetFolderOfPath(file), std::generic_category().message(error)};
    return false;
}

// Example: "<maker key>\UTILS\Foo\Bar" gives the file "<base>UTILS/Foo/Settings.ini" and the
// section "Bar". "<maker key>\App\TOOLS\X\Y" gives "App/TOOLS/X" and "Y". "<maker key>\App\Opt"
// gives "App" and "Opt". The maker key alone gives "<base>Settings.ini" with the section
// "General".
IniLocation IniLocationOf(const std::string& subKey) {
    std::string folder;
    std::string section;
    std::string rest = WithoutMakerKey(subKey);
    if (!rest.empty()) {
        auto parts = SplitParts(rest);
        size_t depth = 0;
        if (platform::SameName(parts[0], "UTILS"))
            depth = 1;
        else if (parts.size() > 1 && platform::SameName(parts[1], "TOOLS"))
            depth = 2;
        // Parts up to index depth form the folder, joined by '/'. The rest form the section,
        // joined by backslashes.
        for (size_t i = 0; i < parts.size(); ++i)
            AppendPart(i <= depth ? folder : section, parts[i], i <= depth ? '/' : '\\');
    }
    std::string base = FileTools::GetSpecialFolder(FileTools::CommonAppData) + "/Orvanta/";
    return {base + (folder.empty() ? "" : folder + "/") + "Settings.ini",
            section.empty() ? "General" : section};
}

std::int32_t RegGetLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                        std::int32_t defaultValue) {
    // An empty subkey gives 0, not defaultValue.
    if (subKey.empty())
        return 0;
    if (!IsRedirected(root, subKey))
        return RegistryTools::ReadRegLong(root, subKey, name, defaultValue);
    auto location = IniLocationOf(subKey);
    return platform::GetPrivateProfileInt(location.section, name, defaultValue, location.file);
}

std::string RegGetString(std::uint32_t root, const std::string& subKey, const std::string& name,
                         const std::string& defaultValue) {
    if (subKey.empty())
        return "";
    if (!IsRedirected(root, subKey))
        return RegistryTools::ReadRegString(root, subKey, name, defaultValue);
    auto location = IniLocationOf(subKey);
    return platform::GetPrivateProfileString(location.section, name, defaultValue, location.file);
}

bool RegSetString(std::uint32_t root, const std::string& subKey, const std::string& name,
                  const std::string& value, const std::string& defaultValue) {
    if (subKey.empty())
        return false;
    if (!IsRedirected(root, subKey))
        return RegistryTools::WriteRegString(root, subKey, name, value, defaultValue);
    auto location = IniLocationOf(subKey);
    // The folder is created before the file is written, so a first write into a new folder can
    // succeed.
    CreateFolderOf(location.file);
    return WriteIniValue(location.section, name, value, location.file, defaultValue) != 0;
}

bool RegSetLong(std::uint32_t root, const std::string& subKey, const std::string& name,
                std::int32_t value, std::int32_t defaultValue) {
    if (subKey.empty())
        return false;
    if (!IsRedirected(root, subKey))
        return RegistryTools::WriteRegLong(root, subKey, name, value, defaultValue);
    // Stored as decimal text, so it shares the default and removal rule of RegSetString.
    return RegSetString(root, subKey, name, std::to_string(value), std::to_string(defaultValue));
}
