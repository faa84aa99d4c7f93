// The registry values that Windows itself keeps and Linux has no registry for, answered from the
// Linux system when the machine hive does not hold them:
// - "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon": "AutoAdminLogon" ("1" or "0"),
//   "DefaultUserName" (the account, when one logs on automatically) and "DefaultDomainName"
//   (always empty), from the display manager's automatic login (GDM, LightDM or SDDM);
// - "SOFTWARE\Microsoft\Shared Tools\MSINFO" "PATH": the first of the desktops' usual
//   system-information programs found on the PATH.
// The display managers' files are read below SystemConfigFolder(), so tests plant their own.
#pragma once

#include "platform/RegistryHive.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The value as Windows would hold it, or nothing for any other root, key or value, and where
// the system has no answer (no system-information program found).
std::optional<RegistryValue> SystemRegistryValue(std::uint32_t root, const std::string& subKey,
                                                 const std::string& name);

// The account that the display manager logs on automatically; "" when none does. When
// X11/default-display-manager names GDM, LightDM or SDDM only that one counts; otherwise the
// first of the three that logs on automatically.
std::string AutomaticLoginUser();

} // namespace platform
