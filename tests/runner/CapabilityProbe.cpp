// A library that, the moment a process loads it, appends the process's effective capabilities (the
// "CapEff:" line of /proc/self/status) to the file that CAPABILITY_RECORD names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

__attribute__((constructor)) void RecordCapabilities() {
    const char* record = std::getenv("CAPABILITY_RECORD");
    FILE* out = record ? std::fopen(record, "a") : nullptr;
    FILE* status = out ? std::fopen("/proc/self/status", "r") : nullptr;
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "CapEff:", 7) == 0)
            std::fputs(line, out);
    for (FILE* file : {status, out})
        if (file)
            std::fclose(file);
}

} // namespace
