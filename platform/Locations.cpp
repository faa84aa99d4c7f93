/*
 * Derives Zelvane's folders and hive file paths from environment variables, the effective user and
 * whether one folder exists. ZelvaneRoot picks the base, and most other functions append fixed
 * tails to it: with ZELVANE_ROOT="/tmp/t/", CommonAppDataFolder gives "/tmp/t/var/lib".
 * ProgramFolder reads /proc/self/exe unless a test folder was set.
 */
#include "platform/Locations.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace platform {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value ? value : fallback;
}

std::string HomeFolder() {
    return EnvOr("HOME", "/tmp");
}

std::string TrimTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

std::string gProgramFolderForTests;

// True when ZELVANE_ROOT moves every location.
bool RootIsSet() {
    const char* root = std::getenv("ZELVANE_ROOT");
    return root && *root;
}

// Root, or anyone on a machine where the machine-wide configuration is installed (its folder
// exists), whether or not this user may change it.
bool SystemWideInstallation() {
    std::error_code error;
    // The error_code overload gives false rather than throwing when the check itself fails.
    return geteuid() == 0 || std::filesystem::is_directory("/var/lib/Orvanta/Zelvane v1", error);
}

std::string ExecutablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + (name.starts_with('/') ? name.substr(1) : name);
    return name.starts_with('/') ? folder + name : folder + "/" + name;
}

std::string ZelvaneRoot() {
    if (RootIsSet())
        return TrimTrailingSlashes(std::getenv("ZELVANE_ROOT"));
    // "" so that appended tails such as "/var/lib" become absolute paths under "/".
    if (SystemWideInstallation())
        return "";
    // There is no recursion here: UserDataFolder calls ZelvaneRoot only when ZELVANE_ROOT is set,
    // and that case has already returned above.
    return UserDataFolder();
}

std::string UserDataFolder() {
    if (RootIsSet())
        return ZelvaneRoot() + "/home/.local/share/zelvane";
    // XDG_DATA_HOME="/data/" gives "/data/zelvane". Without it, HOME="/home/u" gives
    // "/home/u/.local/share/zelvane".
    return TrimTrailingSlashes(EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share")) + "/zelvane";
}

std::string CommonAppDataFolder() {
    return ZelvaneRoot() + "/var/lib";
}
std::string ProgramFilesFolder() {
    return ZelvaneRoot() + "/opt";
}
std::string CommonProgramFilesFolder() {
    return ZelvaneRoot() + "/opt/common";
}
std::string SystemLogFolder() {
    return ZelvaneRoot() + "/var/log";
}

std::string SystemConfigFolder() {
    return RootIsSet() ? ZelvaneRoot() + "/etc" : "/etc";
}

std::string LocalMachineHivePath() {
    return ZelvaneRoot() + "/etc/zelvane/HKEY_LOCAL_MACHINE.reg";
}

std::string CurrentUserHivePath() {
    if (RootIsSet())
        return ZelvaneRoot() + "/home/.config/zelvane/HKEY_CURRENT_USER.reg";
    return TrimTrailingSlashes(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config")) +
           "/zelvane/HKEY_CURRENT_USER.reg";
}

std::string ProgramFolder() {
    if (!gProgramFolderForTests.empty())
        return gProgramFolderForTests;
    auto exe = ExecutablePath();
    auto slash = exe.rfind('/');
    // An unreadable link gives "", which has no slash and so gives "." here. "/usr/bin/x" gives
    // "/usr/bin".
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

void SetProgramFolderForTests(const std::string& folder) {
    gProgramFolderForTests = folder;
}

std::string ProgramFileName() {
    auto exe = ExecutablePath();
    // With no slash, rfind's npos plus one wraps to 0, so the whole string comes back, which is ""
    // when the link cannot be read.
    return exe.substr(exe.rfind('/') + 1);
}

} // namespace platform
