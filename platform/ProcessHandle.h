// A process held by a descriptor of its own (a pidfd), taken when the process was started or
// found: whatever is done through it reaches that process and no other, also after the process
// has ended and its id has passed to another one. Where the kernel gives no process descriptors
// (before Linux 5.3) no handle is ever open, so nothing is signalled.
#pragma once

#include <sys/types.h>

namespace platform {

class ProcessHandle {
public:
    ProcessHandle() = default;
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;

    // The process that has the id now; an empty handle when there is none.
    static ProcessHandle Open(pid_t pid);
    // The process that a descriptor held elsewhere holds, on a copy of that descriptor; an empty
    // handle when there is none.
    static ProcessHandle Duplicate(pid_t pid, int descriptor);

    explicit operator bool() const { return mDescriptor >= 0; }
    // The id that the process had when the handle was taken.
    pid_t Id() const { return mId; }
    // Waits at most the time given for the process to end; true when it has ended (reaped or
    // not), or the handle is empty.
    bool WaitForEnd(int milliseconds) const;
    bool HasEnded() const { return WaitForEnd(0); }
    // Sends the signal to the process; false, and nothing is sent, when it has ended.
    bool Signal(int signal) const;

private:
    ProcessHandle(pid_t id, int descriptor) : mId(id), mDescriptor(descriptor) {}

    pid_t mId = 0;
    int mDescriptor = -1;
};

} // namespace platform
