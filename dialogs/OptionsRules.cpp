/*
 * Holds the program settings dialog's decisions as plain functions over strings.
 * CheckProgramSettings runs OK's checks without touching the disk, PrepareLogFolder then makes the
 * log folder, and AutomaticLogonStatus reads the machine's Winlogon registry values.
 */
#include "dialogs/OptionsRules.h"

#include "platform/Text.h"
#include "shared/modCrypt.h"
#include "shared/modReg2Ini.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/FileTools.h"

#include <cstdint>

namespace {

const char* const kWinlogonKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr std::int32_t kLongestDelay = 3600;
const char* const kNoLogFolder =
    "The Log path does not exist and could not be created.  Please choose another!";

} // namespace

bool IsNoPassword(const std::string& digest) {
    return digest.empty() || digest == Md5Hex("");
}

std::string CheckProgramSettings(const std::string& delayText, bool passwordTicked,
                                 const std::string& passwordDigest, const std::string& logPath) {
    double delay = platform::LeadingNumber(delayText);
    // The range test is negated so that a NaN delay fails too; "12 s" gives 12 and passes, while
    // "4000" fails.
    if (!(delay >= 0 && delay <= kLongestDelay))
        return "The Delay on the alternate sequence must be between 0 and 3600 seconds!";
    if (passwordTicked && IsNoPassword(passwordDigest))
        return "You must enter a password to protect your settings!";
    if (logPath.empty())
        return kNoLogFolder;
    if (!logPath.starts_with('/'))
        return "The Log path must be a full path that begins with /.  Please choose another!";
    return "";
}

std::string PrepareLogFolder(const std::string& logPath) {
    // The folder is created only when it is missing, and the message comes back only when creating
    // it fails.
    if (!FileTools::FolderExists(logPath) && !FileTools::CreateFolder(logPath))
        return kNoLogFolder;
    return "";
}

std::string AutomaticLogonStatus() {
    // This is checked first, so on such systems the registry is not read at all.
    if (IsRunningOnWow64())
        return " Signwell cannot be checked on computers running 64 bit versions of Windows.";
    if (RegGetLong(HKEY_LOCAL_MACHINE, kWinlogonKey, "AutoAdminLogon", 0) == 0)
        return "This computer is not configured to automatically Logon to Windows";
    std::string user = RegGetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "DefaultUserName", "");
    std::string domain = RegGetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "DefaultDomainName", "");
    std::string account = domain.empty() ? user : domain + "\\" + user;
    return "This computer will automatically Logon to Windows as '" + account + "'";
}
