#include "platform/Processes.h"

#include "platform/FileStatus.h"
#include "platform/Locations.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <map>
#include <spawn.h>
#include <string_view>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::function<void(pid_t)>& ChildStartHook() {
    static std::function<void(pid_t)> hook;
    return hook;
}

std::function<void(pid_t)>& ChildWaiter() {
    static std::function<void(pid_t)> waiter;
    return waiter;
}

// What /proc/<pid>/stat tells: the state, and the parent's id.
struct ProcessStat {
    char State = 0;
    pid_t Parent = 0;
};

ProcessStat StatOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return {};
    // The command name may hold blanks and parentheses: the fields follow the last ')'.
    char buffer[512];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = 0;
    ProcessStat stat;
    if (const char* close = std::strrchr(buffer, ')'); close && close[1] == ' ') {
        int parent = 0;
        std::sscanf(close + 2, "%c %d", &stat.State, &parent);
        stat.Parent = parent;
    }
    return stat;
}

char ProcessState(pid_t pid) {
    return StatOf(pid).State;
}

// The ids of the processes listed in /proc.
std::vector<pid_t> ProcessIds() {
    std::vector<pid_t> ids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return ids;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (*end == 0 && pid > 0)
            ids.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return ids;
}

std::function<void(pid_t)>& WindowMinimiser() {
    static std::function<void(pid_t)> minimiser;
    return minimiser;
}

// True when the process's real and effective users are this process's user.
bool IsOwnUsers(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    char line[256];
    unsigned real = 0, effective = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file))
        found = std::sscanf(line, "Uid: %u %u", &real, &effective) == 2;
    std::fclose(file);
    return found && real == geteuid() && effective == geteuid();
}

// True when the process runs the program file at path (also after the file was replaced or
// deleted).
bool RunsProgram(pid_t pid, const std::string& path) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && (exe == path || exe == path + " (deleted)");
}

// The session's folder for the lock, which other users may be able to create first.
std::string SharedLockFolder() {
    if (const char* root = std::getenv("ZELVANE_ROOT"); root && *root)
        return ZelvaneRoot() + "/run/user/" + std::to_string(getuid());
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/zelvane";
    return "/tmp/zelvane-" + std::to_string(getuid());
}

// Creates the folder (owner only) when it is missing. True when it is a folder, not a link,
// that belongs to the user and that no one else may write to: only then can no other user
// plant or hold the lock in it.
bool MakePrivateFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    mkdir(folder.c_str(), 0700);
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The session's folder when it is private, else a private folder in the user's own data
// folder; "" when neither is.
std::string InstanceLockFolder() {
    for (const std::string& folder : {SharedLockFolder(), UserDataFolder() + "/run"})
        if (MakePrivateFolder(folder))
            return folder;
    return "";
}

} // namespace

void SleepMilliseconds(int milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

pid_t StartProcess(const std::string& program, const std::vector<std::string>& arguments) {
    auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (holdsNul(program) || std::any_of(arguments.begin(), arguments.end(), holdsNul))
        return 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return 0;
    if (auto& hook = ChildStartHook())
        hook(pid);
    return pid;
}

// Empty entries of the PATH (the current folder) are not searched.
std::string FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
        if (!folder.empty() && IsExecutableFile(JoinPath(folder, program)))
            return JoinPath(folder, program);
    }
    return "";
}

// A target that begins with "-" would be read as an option, so it goes as the same path from
// the current folder.
pid_t OpenWithDesktop(const std::string& target) {
    return StartProcess("xdg-open", {target.starts_with('-') ? "./" + target : target});
}

void WaitForChild(pid_t pid) {
    if (auto& waiter = ChildWaiter()) {
        waiter(pid);
        return;
    }
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void SetChildStartHook(std::function<void(pid_t)> hook) {
    ChildStartHook() = std::move(hook);
}
void SetChildWaiter(std::function<void(pid_t)> waiter) {
    ChildWaiter() = std::move(waiter);
}

void MinimiseWindowsOf(pid_t pid) {
    if (const auto& minimiser = WindowMinimiser())
        minimiser(pid);
}

void SetWindowMinimiser(std::function<void(pid_t)> minimiser) {
    WindowMinimiser() = std::move(minimiser);
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                current += c;
        } else if (c == '\\' && i + 1 < line.size() &&
                   (quote == 0 || std::strchr("\"\\$`", line[i + 1]))) {
            current += line[++i];
            inArgument = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArgument = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

// A process that has not ended after it was looked at is the one looked at: its id cannot have
// passed to another process meanwhile.
ProcessHandle FindOrphanByProgram(const std::string& path, const std::string& parentPath) {
    for (pid_t id : ProcessIds()) {
        ProcessHandle process = ProcessHandle::Open(id);
        if (process && RunsProgram(id, path) && IsOwnUsers(id) &&
            !RunsProgram(StatOf(id).Parent, parentPath) && !process.HasEnded())
            return process;
    }
    return {};
}

std::set<pid_t> ProcessAndDescendants(pid_t pid) {
    std::multimap<pid_t, pid_t> children;
    for (pid_t id : ProcessIds())
        children.emplace(StatOf(id).Parent, id);
    std::set<pid_t> tree{pid};
    std::vector<pid_t> pending{pid};
    while (!pending.empty()) {
        pid_t parent = pending.back();
        pending.pop_back();
        auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child)
            if (tree.insert(child->second).second)
                pending.push_back(child->second);
    }
    return tree;
}

bool ProcessExists(pid_t pid) {
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    // A state that cannot be read (no descriptor left, say) leaves the process alive.
    char state = ProcessState(pid);
    return state != 'Z' && state != 'X';
}

void EndProcess(const ProcessHandle& process, int graceMilliseconds) {
    if (process.Signal(SIGTERM) && !process.WaitForEnd(graceMilliseconds))
        process.Signal(SIGKILL);
}

bool GiveUpFileCapabilities() {
    if (geteuid() == 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, held) != 0)
        return false;
    // Some kernels leave a program started with capabilities open to its user: closed by hand.
    if ((held[0].permitted | held[1].permitted) != 0 && prctl(PR_SET_DUMPABLE, 0) != 0)
        return false;
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 &&
           syscall(SYS_capset, &header, none) == 0;
}

void OpenToOwnUser() {
    prctl(PR_SET_DUMPABLE, 1);
}

bool AcquireSingleInstanceLock(const std::string& name) {
    std::string folder = InstanceLockFolder();
    int fd = folder.empty() ? -1
                            : open((folder + "/" + name + ".lock").c_str(),
                                   O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // without a lock file the program still runs
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // the descriptor stays open, and the lock held, for the process's life
    close(fd);
    return false;
}

} // namespace platform
