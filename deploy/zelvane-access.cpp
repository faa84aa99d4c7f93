// Locks or shares Zelvane's machine-wide configuration, and says which of the two it is in.
//
//   zelvane-access lock     only root changes the configuration
//   zelvane-access share    the members of the group zelvane change it too, through the dialogs
//   zelvane-access          says "locked" or "shared"
//
// Both steps, which only root may take, give every folder and file of the configuration its
// owner root, its group zelvane and its mode, and say each change (the first install runs "lock"
// over what was already there):
//
//   folder or file                                   locked   shared
//   /var/lib/Orvanta/Zelvane v1, /etc/zelvane        2755     2775
//   .../Zelvane v1/Settings.ini, the registry hive   0644     0664
//   /etc/zelvane/credentials                         0640     0640
//   .../Zelvane v1/Logs, /var/log/DebugFiles         2775     2775 (every member writes the logs)
//   the day logs and traces in those two             the group zelvane and its write bit
//
// Every file gets a new file (platform/AccessSteps), so that no descriptor that a member opened
// while the configuration was shared writes into what root reads once it is locked. A link at the
// place of one of them is followed nowhere: root's own stays as it is (a folder's is followed),
// another user's is removed, since its owner could point it at anything; what is neither a link
// nor of the right kind is moved aside. Each configuration folder is closed to all but root
// before its files are looked at, so that no member can put anything in a file's place
// meanwhile; a shared folder opens again at the end. With ZELVANE_ROOT set, as for Zelvane
// itself, every path lies below that folder.
#include "platform/AccessSteps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const kGroup = "zelvane";
constexpr mode_t kClosedFolder = 02755;
constexpr mode_t kSharedFolder = 02775;

struct Places {
    std::string root; // ZELVANE_ROOT without a trailing "/", "" for "/"
    std::string orvanta, settings, etc, config, systemLogs, traces;
};

Places PlacesOf(const char* zelvaneRoot) {
    Places places;
    places.root = zelvaneRoot ? zelvaneRoot : "";
    while (places.root.ends_with('/'))
        places.root.pop_back();
    places.orvanta = places.root + "/var/lib/Orvanta";
    places.settings = places.orvanta + "/Zelvane v1";
    places.etc = places.root + "/etc";
    places.config = places.etc + "/zelvane";
    places.systemLogs = places.root + "/var/log";
    places.traces = places.systemLogs + "/DebugFiles";
    return places;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
}

int Fail(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "zelvane-access: %s\n", text.c_str());
    return 1;
}

std::optional<gid_t> GroupId(const char* name) {
    group entry{};
    group* found = nullptr;
    char buffer[16384];
    if (getgrnam_r(name, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}

// Locked or shared, as the settings folder says.
int SayState(const Places& places) {
    std::string reason;
    platform::Descriptor settings = platform::OpenFolderPath(places.settings, false, reason);
    struct stat info {};
    if (settings.valid() && fstat(settings.get(), &info) == 0 && (info.st_mode & S_IWGRP))
        Say(std::string("shared: the members of the group ") + kGroup +
            " change the configuration, and with it the programs that every user's Zelvane "
            "starts (root's starts none of them)");
    else
        Say("locked: only root changes the configuration");
    return 0;
}

bool IsTraceName(const std::string& name) {
    return name.ends_with(".log") &&
           (name.starts_with("Zelvane.") || name.starts_with("ovZelvaneTester."));
}

// Gives the configuration the folder mode (2755 locks, 2775 shares) and the file mode of
// Settings.ini and the hive.
int Apply(const Places& places, gid_t group, mode_t folderMode, mode_t fileMode) {
    std::string reason;
    platform::Descriptor orvanta = platform::OpenFolderPath(places.orvanta, true, reason);
    platform::Descriptor etc;
    if (orvanta.valid())
        etc = platform::OpenFolderPath(places.etc, true, reason);
    platform::Descriptor systemLogs;
    if (etc.valid())
        systemLogs = platform::OpenFolderPath(places.systemLogs, true, reason);
    if (!systemLogs.valid())
        return Fail(reason);

    const platform::Ownership closed{group, kClosedFolder};
    platform::OwnedFolder settings =
        platform::OwnFolder(orvanta.get(), "Zelvane v1", places.settings, closed, Say, reason);
    if (!settings.folder.valid())
        return Fail(places.settings + ": " + reason);
    platform::OwnedFolder config =
        platform::OwnFolder(etc.get(), "zelvane", places.config, closed, Say, reason);
    if (!config.folder.valid())
        return Fail(places.config + ": " + reason);

    const platform::Ownership logs{group, kSharedFolder};
    std::string logsPath = places.settings + "/Logs";
    platform::OwnedFolder logFolder =
        platform::OwnFolder(settings.folder.get(), "Logs", logsPath, logs, Say, reason);
    if (!logFolder.folder.valid())
        return Fail(logsPath + ": " + reason);
    platform::SayChange(logsPath, logFolder.before, logFolder.folder.get(), Say);

    struct File {
        int folder;
        std::string folderPath, name;
        mode_t mode;
        bool make;
    };
    for (const File& file :
         {File{settings.folder.get(), places.settings, "Settings.ini", fileMode, false},
          File{config.folder.get(), places.config, "HKEY_LOCAL_MACHINE.reg", fileMode, false},
          File{config.folder.get(), places.config, "credentials", 0640, true}}) {
        std::string path = file.folderPath + "/" + file.name;
        if (!platform::RenewFile(file.folder, file.name, path, {group, file.mode}, file.make, Say,
                                 reason))
            return Fail(path + ": " + reason);
    }

    platform::OwnedFolder traces =
        platform::OwnFolder(systemLogs.get(), "DebugFiles", places.traces, logs, Say, reason);
    if (!traces.folder.valid())
        return Fail(places.traces + ": " + reason);
    platform::SayChange(places.traces, traces.before, traces.folder.get(), Say);
    platform::ShareFilesWithGroup(
        logFolder.folder.get(), logsPath,
        [](const std::string& name) { return name.ends_with(".log"); }, group, Say);
    platform::ShareFilesWithGroup(traces.folder.get(), places.traces, IsTraceName, group, Say);

    for (auto [folder, path] : {std::pair{&settings, places.settings}, {&config, places.config}}) {
        if (fchmod(folder->folder.get(), folderMode) != 0)
            return Fail(path + ": " + std::strerror(errno));
        platform::SayChange(path, folder->before, folder->folder.get(), Say);
    }
    return SayState(places);
}

int Usage() {
    std::fprintf(stderr, "usage: zelvane-access [lock | share]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2)
        return Usage();
    std::string word = argc == 2 ? argv[1] : "";
    Places places = PlacesOf(std::getenv("ZELVANE_ROOT"));
    if (word.empty())
        return SayState(places);
    if (word != "lock" && word != "share")
        return Usage();
    if (geteuid() != 0)
        return Fail("only root changes the configuration's owners and modes; run it as root: "
                    "sudo zelvane-access " +
                    word);
    std::optional<gid_t> group = GroupId(kGroup);
    if (!group)
        return Fail(std::string("the group ") + kGroup +
                    " is missing: reinstall the package zelvane");
    umask(022);
    bool lock = word == "lock";
    return Apply(places, *group, lock ? kClosedFolder : kSharedFolder, lock ? 0644 : 0664);
}
