#include "platform/Credentials.h"

#include "platform/Locations.h"
#include "platform/PrivateProfile.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const char* const kSecretKey = "Secret";
const char* const kHexDigits = "0123456789abcdef";

std::string ToHex(const std::string& text) {
    std::string hex;
    hex.reserve(text.size() * 2);
    for (unsigned char c : text) {
        hex += kHexDigits[c >> 4];
        hex += kHexDigits[c & 0x0F];
    }
    return hex;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The decoded text, or "" when hex is not an even run of hexadecimal digits.
std::string FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0)
        return "";
    std::string text;
    text.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexValue(hex[i]);
        int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return "";
        text += static_cast<char>(high << 4 | low);
    }
    return text;
}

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
