#include "platform/Credentials.h"

#include "platform/HexText.h"
#include "platform/Locations.h"
#include "platform/PrivateProfile.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const char* const kSecretKey = "Secret";

// Owner-only (0600); in a set-group-ID folder (the machine-wide configuration's, whose group is
// the users who run Zelvane) the group may read it too (0640), and nobody else.
mode_t CredentialsMode(const std::string& folder) {
    struct stat info {};
    bool groupFolder = stat(folder.c_str(), &info) == 0 && (info.st_mode & S_ISGID) != 0;
    return groupFolder ? 0640 : 0600;
}

// Makes sure the file exists with its mode before anything is written into it (the atomic
// replacement keeps the mode of the file it replaces). A file with another mode that this
// user may not change is not written into.
bool PrepareCredentialsFile(const std::string& path) {
    auto folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    mode_t mode = CredentialsMode(folder.string());
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && ((info.st_mode & 07777) == mode || fchmod(fd, mode) == 0);
    close(fd);
    return ok;
}

} // namespace

std::string CredentialsFilePath() {
    return ZelvaneRoot() + "/etc/zelvane/credentials";
}

std::string ReadCredential(const std::string& name) {
    return FromHex(GetPrivateProfileString(name, kSecretKey, "", CredentialsFilePath()));
}

bool WriteCredential(const std::string& name, const std::optional<std::string>& secret) {
    std::string path = CredentialsFilePath();
    std::error_code error;
    if (!secret && !std::filesystem::exists(path, error))
        return !error;
    if (!PrepareCredentialsFile(path))
        return false;
    std::optional<std::string> stored;
    if (secret)
        stored = ToHex(*secret);
    return WritePrivateProfileString(name, kSecretKey, stored, path) != 0;
}

} // namespace platform
