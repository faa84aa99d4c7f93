// Locks or shares Zelvane's machine-wide configuration, and says which of the two it is in.
//
//   zelvane-access lock     only root changes the configuration
//   zelvane-access share    the members of the group zelvane change it too, through the dialogs
//   zelvane-access          says "locked" or "shared" (or what keeps it from being locked)
//   zelvane-access --help   says what each word does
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
//   the day logs and traces in those two             the group zelvane, its read and write bits
//
// Every file gets a new file (platform/AccessSteps), so that no descriptor that a member opened
// while the configuration was shared writes into what root reads once it is locked. A link at the
// place of one of them is followed nowhere: root's own stays as it is (a folder's is followed),
// another user's is removed, since its owner could point it at anything; what is neither a link
// nor of the right kind is moved aside, as is a file that is not copied (one with more than one
// name, one larger than Zelvane reads). Each configuration folder is closed to all but root
// before its files are looked at, so that no member can put anything in a file's place
// meanwhile; a shared folder opens again at the end. A file that cannot be renewed is said, and
// the others are renewed all the same; running the step again finishes it. "lock" then lists
// what members left inside the configuration's folders and says what root's Zelvane will do
// from the configuration: where its event log goes, and which programs it starts and refuses.
// With ZELVANE_ROOT set, as for Zelvane itself, every path lies below that folder.
#include "platform/AccessSteps.h"
#include "platform/FileStatus.h"
#include "platform/Text.h"
#include "shared/CSettings.h"
#include "shared/toolkit/CoreTools.h"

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
#include <vector>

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

// A line goes out with its control bytes shown (as "cat -v" shows them): names that members chose
// (an action's, a file's) can neither move the terminal's cursor over the lines before them nor
// add lines of their own.
void Say(const std::string& line) {
    std::printf("%s\n", platform::VisibleControls(line).c_str());
}

int Fail(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "zelvane-access: %s\n", platform::VisibleControls(text).c_str());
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

// That the step stopped short of the path, why, and how it is finished.
std::string Unfinished(const std::string& path, const std::string& reason,
                       const std::string& word) {
    return "\"" + path + "\" was not renewed (" + reason + "); running \"sudo zelvane-access " +
           word + "\" again finishes the step";
}

// Shared where the group may write the settings folder; locked where every folder and file of
// the configuration is root's alone; otherwise which one keeps it from being locked.
int SayState(const Places& places) {
    std::string reason;
    platform::Descriptor settings = platform::OpenFolderPath(places.settings, false, reason);
    struct stat info {};
    if (settings.valid() && fstat(settings.get(), &info) == 0 && (info.st_mode & S_IWGRP)) {
        Say(std::string("shared: the members of the group ") + kGroup +
            " change the configuration, and with it the programs that every user's Zelvane "
            "starts (root's starts none of them)");
        return 0;
    }
    std::string culprit = platform::WhyNotRootsAlone({{places.settings, true, false},
                                                      {places.settings + "/Settings.ini"},
                                                      {places.settings + "/Logs", true, true},
                                                      {places.config, true, false},
                                                      {places.config + "/HKEY_LOCAL_MACHINE.reg"},
                                                      {places.config + "/credentials"},
                                                      {places.traces, true, true}});
    if (culprit.empty())
        Say("locked: only root changes the configuration");
    else
        Say("not locked: " + culprit +
            ", which others than root may change; \"sudo zelvane-access lock\" locks it");
    return 0;
}

// The debug traces of Zelvane ("Zelvane.<yyyymmdd>.log").
bool IsTraceName(const std::string& name) {
    return name.starts_with("Zelvane.") && name.ends_with(".log");
}

// A path that the configuration names with its owner, and why others than root may change it
// ("" when none may).
struct Judged {
    std::string named;
    std::string why;
};

Judged Judge(const std::string& path) {
    platform::FileStatus status = platform::StatusOf(path);
    std::string owner = status.Kind == platform::FileKind::None
                            ? "missing"
                            : "owner " + platform::UserName(status.Owner);
    return {"\"" + path + "\" (" + owner + ")", platform::WhyOthersMayChange(path)};
}

// Says what root's Zelvane does from the configuration: the event log's folder where it is not
// the default, and every action's program, each with its owner, and which of them it refuses
// (any that others than root may change).
void SayWhatRootsZelvaneDoes(const Places& places) {
    CSettings settings;
    std::string defaultLogs = places.settings + "/Logs";
    if (std::string logs = settings.LogLocation(); logs != defaultLogs) {
        Judged judged = Judge(logs);
        Say(judged.why.empty()
                ? "root's Zelvane writes its event log in " + judged.named
                : "root's Zelvane refuses the event log folder " + judged.named + ": " +
                      judged.why + "; it writes its event log in \"" + defaultLogs + "\"");
    }
    int named = 0;
    for (bool primary : {true, false}) {
        int count = CoreTools::Clamp(settings.ActionCount(primary), 0, kMaxActions);
        int number = 0;
        for (const ActionRecord& action : settings.SequenceActions(primary, count)) {
            ++number;
            if (action.Data.empty())
                continue;
            ++named;
            Judged judged = Judge(action.Data);
            Say(std::string("root's Zelvane ") + (judged.why.empty() ? "starts " : "refuses ") +
                (primary ? "Primary" : "Alternate") + " action " + std::to_string(number) + " \"" +
                action.Name + "\": " + judged.named +
                (judged.why.empty() ? "" : ": " + judged.why));
        }
    }
    if (named == 0)
        Say("root's Zelvane starts no program: no action names one");
}

// Gives the configuration the folder mode (2755 locks, 2775 shares) and the file mode of
// Settings.ini and the hive.
int Apply(const Places& places, gid_t group, const std::string& word, mode_t folderMode,
          mode_t fileMode) {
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
        return Fail(Unfinished(places.settings, reason, word));
    platform::OwnedFolder config =
        platform::OwnFolder(etc.get(), "zelvane", places.config, closed, Say, reason);
    if (!config.folder.valid())
        return Fail(Unfinished(places.config, reason, word));

    const platform::Ownership logs{group, kSharedFolder};
    std::string logsPath = places.settings + "/Logs";
    platform::OwnedFolder logFolder =
        platform::OwnFolder(settings.folder.get(), "Logs", logsPath, logs, Say, reason);
    if (!logFolder.folder.valid())
        return Fail(Unfinished(logsPath, reason, word));
    platform::SayChange(logsPath, logFolder.before, logFolder.folder.get(), Say);

    struct File {
        int folder;
        std::string folderPath, name;
        mode_t mode;
        bool make;
    };
    bool renewed = true;
    for (const File& file :
         {File{settings.folder.get(), places.settings, "Settings.ini", fileMode, false},
          File{config.folder.get(), places.config, "HKEY_LOCAL_MACHINE.reg", fileMode, false},
          File{config.folder.get(), places.config, "credentials", 0640, true}}) {
        std::string path = file.folderPath + "/" + file.name;
        if (!platform::RenewFile(file.folder, file.name, path, {group, file.mode}, file.make, Say,
                                 reason)) {
            Fail(Unfinished(path, reason, word));
            renewed = false;
        }
    }

    platform::OwnedFolder traces =
        platform::OwnFolder(systemLogs.get(), "DebugFiles", places.traces, logs, Say, reason);
    if (!traces.folder.valid())
        return Fail(Unfinished(places.traces, reason, word));
    platform::SayChange(places.traces, traces.before, traces.folder.get(), Say);
    platform::ShareFilesWithGroup(
        logFolder.folder.get(), logsPath,
        [](const std::string& name) { return name.ends_with(".log"); }, group, Say);
    platform::ShareFilesWithGroup(traces.folder.get(), places.traces, IsTraceName, group, Say);

    for (auto [folder, path] : {std::pair{&settings, places.settings}, {&config, places.config}}) {
        if (fchmod(folder->folder.get(), folderMode) != 0)
            return Fail(Unfinished(path, std::strerror(errno), word));
        platform::SayChange(path, folder->before, folder->folder.get(), Say);
    }
    if (word == "lock") {
        platform::SayOthersLeftovers(settings.folder.get(), places.settings, Say);
        platform::SayOthersLeftovers(config.folder.get(), places.config, Say);
        SayWhatRootsZelvaneDoes(places);
    }
    SayState(places);
    return renewed ? 0 : 1;
}

const char* const kUsage = "usage: zelvane-access [lock | share]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "Locks or shares Zelvane's machine-wide configuration (/var/lib/Orvanta/Zelvane v1,\n"
        "/etc/zelvane, /var/log/DebugFiles); only root takes a step, anyone asks for the state.\n"
        "  lock     only root changes the configuration: every folder and file of it gets the\n"
        "           owner root, the group zelvane and a mode that only root may write (the logs\n"
        "           stay the group's), each file as a new file; says every change, what members\n"
        "           left inside, and what root's Zelvane will now do from the configuration\n"
        "  share    the members of the group zelvane change the configuration too, through the\n"
        "           dialogs; root's Zelvane then starts none of the programs it names\n"
        "  (none)   says \"locked\", \"shared\", or what keeps the configuration from being\n"
        "           locked\n"
        "  --help   says this (also -h)\n",
        stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2)
        return Usage();
    std::string word = argc == 2 ? argv[1] : "";
    if (word == "--help" || word == "-h")
        return Help();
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
    return Apply(places, *group, word, lock ? kClosedFolder : kSharedFolder, lock ? 0644 : 0664);
}
