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

// Makes sure the file exists with mode 0600 before anything is written into it (the atomic
// replacement keeps the mode of the file it replaces).
bool PrepareOwnerOnlyFile(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0;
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
    if (!PrepareOwnerOnlyFile(path))
        return false;
    std::optional<std::string> stored;
    if (secret)
        stored = ToHex(*secret);
    return WritePrivateProfileString(name, kSecretKey, stored, path) != 0;
}

} // namespace platform
