// Work done in a child process of the test, so that what it changes about the process (its user,
// its mounts) ends with it: the child's answer, and becoming an ordinary user there.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs body in a forked child and answers whether it returned true. The child ends with _exit,
// so nothing of the test's own runs twice.
inline bool InChild(const std::function<bool()>& body) {
    pid_t child = fork();
    if (child == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Makes this process (a child of a test run as root) the ordinary user "nobody", a member of
// the groups given.
inline bool BecomeNobody(const std::vector<gid_t>& groups = {}) {
    return setgroups(groups.size(), groups.data()) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}
