/*
 * Reports figures about the own process from /proc and system calls. The memory figures and the
 * window count can be replaced by functions installed through the setters; these are held in
 * function-local statics that the readers consult first. An empty function restores the default
 * behaviour.
 */
#include "platform/ProcessInfo.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {
namespace {

std::function<int()>& WindowCounter() {
    static std::function<int()> counter;
    return counter;
}

std::function<MemoryUsage()>& MemoryUsageSource() {
    static std::function<MemoryUsage()> source;
    return source;
}

} // namespace

MemoryUsage CurrentMemoryUsage() {
    if (const auto& source = MemoryUsageSource())
        return source();
    MemoryUsage usage;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    // When the status file cannot be opened, both figures stay 0.
    if (!status)
        return usage;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        // /proc reports these sizes in kB: "VmRSS: 2048 kB" gives 2097152 bytes. A line that is
        // absent leaves its field at 0.
        if (std::sscanf(line, "VmRSS: %llu kB", &kib) == 1)
            usage.workingSet = kib * 1024;
        else if (std::sscanf(line, "VmData: %llu kB", &kib) == 1)
            usage.pagefileUsage = kib * 1024;
    }
    std::fclose(status);
    return usage;
}

void SetMemoryUsageSource(std::function<MemoryUsage()> source) {
    MemoryUsageSource() = std::move(source);
}

int OpenHandleCount() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return 0;
    int count = 0;
    // Entries beginning with '.' are skipped, so "." and ".." are not counted.
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    return count - 1; // the listing's own descriptor
}

int TopLevelWindowCount() {
    auto& counter = WindowCounter();
    return counter ? counter() : 0;
}

void SetTopLevelWindowCounter(std::function<int()> counter) {
    WindowCounter() = std::move(counter);
}

bool RunsAs32BitOn64BitKernel() {
    utsname system{};
    // The pointer size is tested first, so a 64-bit build never calls uname.
    return sizeof(void*) == 4 && uname(&system) == 0 &&
           std::string_view(system.machine) == "x86_64";
}

bool RunsAsRoot() {
    return geteuid() == 0;
}

uid_t EffectiveUser() {
    return geteuid();
}

bool InGroup(gid_t group) {
    // getegid covers the effective group, and group_member covers the supplementary ones.
    return getegid() == group || group_member(group) != 0;
}

} // namespace platform
