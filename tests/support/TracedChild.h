// Work done in a child process that the test traces system call by system call, so that another
// process's move lands at the very moment between two calls of the code under test, every time:
// the race that a hostile user's tight loop wins now and then, won on each turn.
#pragma once

#include <csignal>
#include <functional>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a forked child and answers whether it returned true. Each time a system call
// numbered call returns in the child without failing, act runs while the child stands still; once
// act answers false it is no longer called. The child ends with the test (PTRACE_O_EXITKILL).
inline bool InTracedChild(const std::function<bool()>& body, long call,
                          const std::function<bool()>& act) {
    pid_t child = fork();
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0)
            _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        return false;
    }
    bool acting = true;
    unsigned long long entered = ~0ull; // the call the child is in
    long signal = 0;                    // a signal of the child's own, handed on
    while (ptrace(PTRACE_SYSCALL, child, nullptr, signal) == 0 &&
           waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0)
            continue;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY)
            entered = info.entry.nr;
        else if (info.op == PTRACE_SYSCALL_INFO_EXIT && acting &&
                 entered == static_cast<unsigned long long>(call) && !info.exit.is_error)
            acting = act();
    }
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
