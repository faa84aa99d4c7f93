// A network namespace of the calling thread's own while it lives: only its loopback, up, with
// settings of its own, for tests and benchmarks that need a network setting that the machine must
// keep as it is (ping_group_range, the local port range). The processes that the thread starts
// meanwhile live in it. Needs root.
#pragma once

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class OwnNetwork {
public:
    OwnNetwork() : saved_(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
        entered_ = saved_ >= 0 && unshare(CLONE_NEWNET) == 0;
        made_ = entered_ && LoopbackUp();
    }
    ~OwnNetwork() {
        if (entered_)
            setns(saved_, CLONE_NEWNET);
        if (saved_ >= 0)
            close(saved_);
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    // False when the namespace, or one of its settings, could not be made.
    bool Made() const { return made_; }

    // Sets the IPv4 setting (its name below net.ipv4) of this namespace.
    void Set(const std::string& name, const std::string& value) {
        std::ofstream setting("/proc/sys/net/ipv4/" + name);
        setting << value << '\n';
        made_ = made_ && setting.flush().good();
    }

private:
    static bool LoopbackUp() {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        if (fd >= 0)
            close(fd);
        return up;
    }

    int saved_;
    bool entered_ = false;
    bool made_ = false;
};
