// Work done in a child process of the test, so that what it changes about the process (its user,
// its mounts) ends with it: the child's answer, and becoming another user there. Tests run as
// root act as two ordinary users, members of a group of their own, as the users who run Zelvane
// are members of its group.
#pragma once

#include <csignal>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The users and their group (plain ids that no account needs): the member who plants links and
// leftovers, and the member whose files they point at.
constexpr uid_t kOtherMember = 65533;
constexpr uid_t kMember = 65534; // nobody
constexpr gid_t kTestGroup = 4242;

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

// Makes this process (a child of a test run as root) the user, with the group of the same number
// as its own and the groups given.
inline bool BecomeUser(uid_t user, const std::vector<gid_t>& groups = {}) {
    return setgroups(groups.size(), groups.data()) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

// The ordinary user "nobody", a member of the groups given.
inline bool BecomeNobody(const std::vector<gid_t>& groups = {}) {
    return BecomeUser(kMember, groups);
}

// The arguments of setpriv that start a program as the member (a member of the test group).
inline std::vector<std::string> AsMember(uid_t user) {
    return {"--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
            "--groups=" + std::to_string(kTestGroup)};
}

// A symbolic link at the place to the target, made by the user (a member planting it).
inline bool PlantLink(const std::string& target, const std::string& place, uid_t user) {
    return InChild([&] {
        return BecomeUser(user, {kTestGroup}) && symlink(target.c_str(), place.c_str()) == 0;
    });
}

// A child process that takes hold of something (a lock, say) and calls held once it holds it,
// which tells the test so and keeps it until the test ends the child, or at most a minute, so
// that a test of code that would wait for it for ever ends all the same.
class HoldingChild {
public:
    using Held = std::function<void()>;
    explicit HoldingChild(const std::function<void(const Held& held)>& take) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            alarm(60);
            take([&] {
                if (write(ready[1], "1", 1) != 1)
                    _exit(1);
                for (;;)
                    pause();
            });
            _exit(1);
        }
        close(ready[1]);
        char held = 0;
        holding_ = pid_ > 0 && read(ready[0], &held, 1) == 1;
        close(ready[0]);
    }
    ~HoldingChild() { End(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    // Whether it took hold and holds still (its minute not yet over).
    bool Holding() { return holding_ && pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void End() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};
