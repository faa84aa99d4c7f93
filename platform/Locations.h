// Where Zelvane keeps its files on Linux. Every location lies under one root folder, which the
// environment variable ZELVANE_ROOT moves (tests and benchmarks point it at a fresh folder).
#pragma once

#include <string>

namespace platform {

// The root folder without a trailing "/" ("" stands for "/"): ZELVANE_ROOT when it is set; else
// "/" for root and for everyone where the machine-wide configuration is installed (the folder
// /var/lib/Orvanta/Zelvane v1 exists), and the user's own data folder for anyone else.
std::string ZelvaneRoot();

// The common application data folder (var/lib under the root).
std::string CommonAppDataFolder();
// The program files folder (opt) and the common program files folder (opt/common).
std::string ProgramFilesFolder();
std::string CommonProgramFilesFolder();
// The folder under which the debug trace's default folder lies (var/log).
std::string SystemLogFolder();

// The user's own data folder: ${XDG_DATA_HOME:-~/.local/share}/zelvane, or
// home/.local/share/zelvane under ZELVANE_ROOT.
std::string UserDataFolder();

// The system's configuration folder: /etc, or etc under ZELVANE_ROOT when that is set (even
// where the root itself would be a user's folder, the system's files stay where they are).
std::string SystemConfigFolder();

// The registry hive files of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
std::string LocalMachineHivePath();
std::string CurrentUserHivePath();

// The folder of the running executable and its file name.
std::string ProgramFolder();
std::string ProgramFileName();

// For tests: ProgramFolder answers the folder (the executable's own again when it is ""), so
// that what a test puts beside the program lies in the test's own root.
void SetProgramFolderForTests(const std::string& folder);

// Joins two path parts with exactly one "/" between them.
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace platform
