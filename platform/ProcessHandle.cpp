#include "platform/ProcessHandle.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Debian 12's C library declares these without C linkage: the system calls are made directly.
int OpenDescriptor(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int SendSignal(int descriptor, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
}

} // namespace

ProcessHandle::~ProcessHandle() {
    if (mDescriptor >= 0)
        close(mDescriptor);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : mId(std::exchange(other.mId, 0)), mDescriptor(std::exchange(other.mDescriptor, -1)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    std::swap(mId, other.mId);
    std::swap(mDescriptor, other.mDescriptor);
    return *this;
}

ProcessHandle ProcessHandle::Open(pid_t pid) {
    int descriptor = pid > 0 ? OpenDescriptor(pid) : -1;
    return descriptor < 0 ? ProcessHandle() : ProcessHandle(pid, descriptor);
}

ProcessHandle ProcessHandle::Duplicate(pid_t pid, int descriptor) {
    int copy = descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
    return copy < 0 ? ProcessHandle() : ProcessHandle(pid, copy);
}

// The descriptor becomes readable when the process ends. One that cannot be polled counts as
// ended, so that nothing more is sent through it.
bool ProcessHandle::WaitForEnd(int milliseconds) const {
    if (mDescriptor < 0)
        return true;
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    pollfd wait{mDescriptor, POLLIN, 0};
    int ready = 0;
    do {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        ready = poll(&wait, 1, static_cast<int>(std::max<long>(left.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

bool ProcessHandle::Signal(int signal) const {
    return !HasEnded() && SendSignal(mDescriptor, signal) == 0;
}

} // namespace platform
