// Figures about the own process: for the debug trace, its system and its user.
#pragma once

#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace platform {

struct MemoryUsage {
    std::uint64_t workingSet = 0;    // resident bytes (VmRSS)
    std::uint64_t pagefileUsage = 0; // private data bytes (VmData)
};

MemoryUsage CurrentMemoryUsage();
// Puts other figures in place of the process's own (a test's figures, say; nullptr ends that).
void SetMemoryUsageSource(std::function<MemoryUsage()> source);

// The number of open file descriptors (in place of the GDI object count).
int OpenHandleCount();

// The number of top-level windows (in place of the USER object count): 0 unless a GUI part of
// the program has installed a counter.
int TopLevelWindowCount();
void SetTopLevelWindowCounter(std::function<int()> counter);

// True when the process is a 32-bit build running on an x86_64 kernel.
bool RunsAs32BitOn64BitKernel();

// True when the process runs as root (its effective user).
bool RunsAsRoot();

// The process's effective user.
uid_t EffectiveUser();

// True when the process is in the group: its effective group or one of its supplementary groups.
bool InGroup(gid_t group);

} // namespace platform
