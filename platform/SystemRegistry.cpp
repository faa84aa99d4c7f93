/*
 * Answers a few HKEY_LOCAL_MACHINE registry reads from the Linux system. The Winlogon
 * automatic-login values come from display manager configuration files, and the MSINFO PATH comes
 * from the first installed system-information program. SystemRegistryValue routes by key and value
 * name. AutomaticLoginUser prefers the manager that X11/default-display-manager names, otherwise
 * the first of gdm, lightdm and sddm whose files name a user. Every call rereads the files.
 */
#include "platform/SystemRegistry.h"

#include "platform/FileStatus.h"
#include "platform/FileStore.h"
#include "platform/Locations.h"
#include "platform/PrivateProfile.h"
#include "platform/Processes.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace platform {
namespace {

const char* const kWinlogonKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char* const kSystemInformationKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

// The desktops' usual system-information programs, in the order they are preferred.
const char* const kSystemInformationPrograms[] = {
    "hardinfo", "gnome-system-monitor", "kinfocenter", "mate-system-monitor", "xfce4-taskmanager",
    "lxtask",
};

// Where a display manager keeps its automatic login. Files are read in order and a later file
// overrides an earlier one, as the display managers do.
struct DisplayManager {
    // Matched exactly against DefaultDisplayManager's result, which has no folder.
    std::vector<std::string> programs; // as /etc/X11/default-display-manager names it
    std::vector<std::string> files;
    // Searched in every file in this order, so within one file a later section wins, e.g.
    // lightdm's SeatDefaults over Seat:*.
    std::vector<std::string> sections;
    std::string userKey;
    std::string enableKey; // "" when a user alone turns the automatic login on
};

// The ".conf" files of the folder, by name.
std::vector<std::string> ConfFiles(const std::string& folder) {
    std::vector<std::string> files;
    // A missing folder ends the loop with no files instead of throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".conf" && entry.is_regular_file(error))
            files.push_back(entry.path().string());
    // Sorted by full path so that drop-in files apply in name order, before the main file that
    // Then appends.
    std::sort(files.begin(), files.end());
    return files;
}

// Appends the file that is read last, so its values override all the others.
std::vector<std::string> Then(std::vector<std::string> files, const std::string& last) {
    files.push_back(last);
    return files;
}

std::vector<DisplayManager> DisplayManagers() {
    std::string etc = SystemConfigFolder();
    // Built anew on each call, so ConfFiles sees the drop-in folders as they are now.
    return {
        {{"gdm3", "gdm"},
         {etc + "/gdm3/daemon.conf", etc + "/gdm/custom.conf"},
         {"daemon"},
         "AutomaticLogin",
         "AutomaticLoginEnable"},
        {{"lightdm"},
         Then(ConfFiles(etc + "/lightdm/lightdm.conf.d"), etc + "/lightdm/lightdm.conf"),
         {"Seat:*", "SeatDefaults"},
         "autologin-user",
         ""},
        {{"sddm"},
         Then(ConfFiles(etc + "/sddm.conf.d"), etc + "/sddm.conf"),
         {"Autologin"},
         "User",
         ""},
    };
}

// The key's value in the last of the files and sections that hold it.
std::optional<std::string> LastValue(const DisplayManager& manager, const std::string& key) {
    std::optional<std::string> found;
    for (const std::string& file : manager.files) {
        std::string text;
        // An unreadable or missing file is skipped; it neither sets nor clears a value.
        if (ReadWholeFile(file, text) != ReadResult::Ok)
            continue;
        for (const std::string& section : manager.sections)
            if (auto value = FindIniValue(text, section, key))
                found = std::string(TrimBlanks(*value));
    }
    return found;
}

bool IsTrue(const std::string& text) {
    // Only these texts count, so an empty or missing value is false.
    return SameName(text, "true") || SameName(text, "yes") || text == "1";
}

std::string LoginUserOf(const DisplayManager& manager) {
    // With an enable key (gdm), a user counts only while that key is true; e.g.
    // AutomaticLoginEnable=false gives "".
    if (!manager.enableKey.empty() && !IsTrue(LastValue(manager, manager.enableKey).value_or("")))
        return "";
    return LastValue(manager, manager.userKey).value_or("");
}

// The program that X11/default-display-manager names, without its folder; "" when none.
std::string DefaultDisplayManager() {
    std::string text;
    if (ReadWholeFile(SystemConfigFolder() + "/X11/default-display-manager", text) !=
        ReadResult::Ok)
        return "";
    // Only the first line counts; e.g. "/usr/sbin/gdm3\n" gives "/usr/sbin/gdm3", then "gdm3".
    std::string path(TrimBlanks(text.substr(0, text.find_first_of("\r\n"))));
    // Without a '/', rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    return path.substr(path.rfind('/') + 1);
}

std::optional<RegistryValue> TextValue(const std::string& text) {
    return RegistryValue{false, 0, text};
}

std::optional<RegistryValue> WinlogonValue(const std::string& name) {
    if (SameName(name, "DefaultDomainName"))
        return TextValue("");
    if (!SameName(name, "AutoAdminLogon") && !SameName(name, "DefaultUserName"))
        return std::nullopt;
    // Looked up only for the two names that need it, since this reads several files.
    std::string user = AutomaticLoginUser();
    if (SameName(name, "AutoAdminLogon"))
        return TextValue(user.empty() ? "0" : "1");
    // No value at all, rather than an empty one, when no automatic login is set.
    return user.empty() ? std::nullopt : TextValue(user);
}

std::optional<RegistryValue> SystemInformationValue(const std::string& name) {
    if (!SameName(name, "PATH"))
        return std::nullopt;
    // The first program in list order that FindProgram locates wins.
    for (const char* program : kSystemInformationPrograms)
        if (std::string path = FindProgram(program); !path.empty())
            return TextValue(path);
    return std::nullopt;
}

} // namespace

std::string AutomaticLoginUser() {
    std::string preferred = DefaultDisplayManager();
    auto managers = DisplayManagers();
    // The named manager's answer is final even when empty; the loop below runs only when no
    // manager matches.
    for (const DisplayManager& manager : managers)
        if (std::find(manager.programs.begin(), manager.programs.end(), preferred) !=
            manager.programs.end())
            return LoginUserOf(manager);
    for (const DisplayManager& manager : managers)
        if (std::string user = LoginUserOf(manager); !user.empty())
            return user;
    return "";
}

std::optional<RegistryValue> SystemRegistryValue(std::uint32_t root, const std::string& subKey,
                                                 const std::string& name) {
    // Other roots report no value.
    if (root != HKEY_LOCAL_MACHINE)
        return std::nullopt;
    if (SameName(subKey, kWinlogonKey))
        return WinlogonValue(name);
    if (SameName(subKey, kSystemInformationKey))
        return SystemInformationValue(name);
    return std::nullopt;
}

} // namespace platform
