// Secrets (such as an SQL Server password) kept apart from the settings, in one file that only
// its owner may read or write (mode 0600, like ~/.pgpass): etc/zelvane/credentials under the
// root. In a set-group-ID folder (the machine-wide configuration's) the folder's group may read
// it as well (mode 0640). Each secret is stored under a name of its own, hex-encoded so that any
// character survives the line-based file; the mode is what protects it. Writes are
// atomic and locked like every settings write, so concurrent processes never corrupt the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

std::string CredentialsFilePath();

// The secret stored under name, "" when there is none (or the file cannot be read).
std::string ReadCredential(const std::string& name);

// Stores the secret under name, or removes it when secret is empty (std::nullopt). A file that
// changes gets its mode (above), a new one as well as a replaced one; a file that does not change
// is not written. False when it cannot.
bool WriteCredential(const std::string& name, const std::optional<std::string>& secret);

// One secret to store under its name, or to remove (no secret).
struct CredentialEdit {
    std::string name;
    std::optional<std::string> secret;
};

// Stores and removes the secrets in one update of the file, as WriteCredential does each: the
// file holds all of them or none. A link at the file's place is followed only where it is the
// writer's own or root's (an administrator's link into a secrets store, say;
// platform::UpdateFile); its target then gets the mode. False when it cannot; reason, when
// given, then receives why.
bool WriteCredentials(const std::vector<CredentialEdit>& edits, std::string* reason = nullptr);

} // namespace platform
