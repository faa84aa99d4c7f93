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

// Owner-only (0600); in a set-group-ID folder (the machine-wide configuration's, whose group is
// the users who run Zelvane) the group may read it too (0640), and nobody else.
mode_t CredentialsMode(const std::filesystem::path& folder) {
    struct stat info {};
    bool groupFolder = stat(folder.c_str(), &info) == 0 && (info.st_mode & S_ISGID) != 0;
    return groupFolder ? 0640 : 0600;
}

std::string ErrnoText() {
    return std::error_code(errno, std::generic_category()).message();
}

// Gives the opened file the mode: "" when done, else why not. A file that has it already is
// left alone (it may be another user's); a device or a pipe keeps its own mode.
std::string GiveMode(int fd, mode_t mode) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return ErrnoText();
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if ((info.st_mode & 07777) == mode)
        return "";
    return fchmod(fd, mode) == 0 ? "" : ErrnoText();
}

// Makes sure the file exists with its mode before anything is written into it (the atomic
// replacement keeps the mode of the file it replaces). A link is followed: its target is the
// file. A file with another mode that this user may not change is not written into. False,
// with the reason, when it cannot.
bool PrepareCredentialsFile(const std::string& path, std::string* reason) {
    auto folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                  CredentialsMode(folder));
    std::string failure = fd < 0 ? ErrnoText() : GiveMode(fd, CredentialsMode(folder));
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
    if (!PrepareCredentialsFile(path, reason))
        return false;
    std::vector<ProfileEdit> stored;
    for (const CredentialEdit& edit : edits)
        stored.push_back({edit.name, kSecretKey,
                          edit.secret ? std::optional(ToHex(*edit.secret)) : std::nullopt});
    return WritePrivateProfileEdits(stored, path, reason) != 0;
}

} // namespace platform
