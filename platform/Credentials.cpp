#include "platform/Credentials.h"

#include "platform/HexText.h"
#include "platform/Locations.h"
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

const char* const kSecretKey = "Secret";

std::string ErrnoText() {
    return std::error_code(errno, std::generic_category()).message();
}

// Makes the opened file owner-only: "" when done, else why not. A device or a pipe keeps its
// own mode.
std::string MakeOwnerOnly(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return ErrnoText();
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return fchmod(fd, 0600) == 0 ? "" : ErrnoText();
}

// Makes sure the file exists with mode 0600 before anything is written into it (the atomic
// replacement keeps the mode of the file it replaces). A link is followed: its target is the
// file. False, with the reason, when it cannot.
bool PrepareOwnerOnlyFile(const std::string& path, std::string* reason) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    std::string failure = fd < 0 ? ErrnoText() : MakeOwnerOnly(fd);
    if (fd >= 0)
        close(fd);
    if (!failure.empty() && reason)
        *reason = failure;
    return failure.empty();
}

bool OnlyRemovals(const std::vector<CredentialEdit>& edits) {
    return std::none_of(edits.begin(), edits.end(),
                        [](const CredentialEdit& edit) { return edit.secret.has_value(); });
}

} // namespace

std::string CredentialsFilePath() {
    return ZelvaneRoot() + "/etc/zelvane/credentials";
}

std::string ReadCredential(const std::string& name) {
    return FromHex(GetPrivateProfileString(name, kSecretKey, "", CredentialsFilePath()));
}

bool WriteCredential(const std::string& name, const std::optional<std::string>& secret) {
    return WriteCredentials({{name, secret}});
}

bool WriteCredentials(const std::vector<CredentialEdit>& edits, std::string* reason) {
    std::string path = CredentialsFilePath();
    std::error_code error;
    if (OnlyRemovals(edits) && !std::filesystem::exists(path, error) && !error)
        return true;
    if (!PrepareOwnerOnlyFile(path, reason))
        return false;
    std::vector<ProfileEdit> stored;
    for (const CredentialEdit& edit : edits)
        stored.push_back({edit.name, kSecretKey,
                          edit.secret ? std::optional(ToHex(*edit.secret)) : std::nullopt});
    return WritePrivateProfileEdits(stored, path, reason) != 0;
}

} // namespace platform
