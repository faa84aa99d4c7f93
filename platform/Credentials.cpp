/*
 * Stores each secret as the hex of its bytes under the key "Secret" and its own name, in the
 * profile file etc/zelvane/credentials below ZelvaneRoot. A write turns all its edits into profile
 * edits and hands them to WritePrivateProfileEdits in one call, with a mode chosen from the
 * folder's set-group-ID bit. A read decodes the stored hex with FromHex.
 */
#include "platform/Credentials.h"

#include "platform/FileStore.h"
#include "platform/HexText.h"
#include "platform/Locations.h"
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace platform {
namespace {

const char* const kSecretKey = "Secret";

// Owner-only (0600); in a set-group-ID folder (the machine-wide configuration's, whose group is
// the users who run Zelvane) the group may read it too (0640), and nobody else.
mode_t CredentialsMode(const std::filesystem::path& folder) {
    struct stat info {};
    // A folder that stat cannot reach, such as a missing one, counts as no group folder, so the
    // file gets 0600.
    bool groupFolder = stat(folder.c_str(), &info) == 0 && (info.st_mode & S_ISGID) != 0;
    return groupFolder ? 0640 : 0600;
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
    auto folder = std::filesystem::path(path).parent_path();
    // A batch that only removes makes no folder.
    if (!OnlyRemovals(edits))
        MakeFolder(folder);
    std::vector<ProfileEdit> stored;
    for (const CredentialEdit& edit : edits)
        stored.push_back({edit.name, kSecretKey,
                          edit.secret ? std::optional(ToHex(*edit.secret)) : std::nullopt});
    // The writer's nonzero result counts as success.
    return WritePrivateProfileEdits(stored, path, reason, CredentialsMode(folder)) != 0;
}

} // namespace platform
