#include "platform/LoopbackPeer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

// The address field of /proc/net/tcp for 127.0.0.1 at the port: the address as the kernel
// prints its 32 bits, the port in hexadecimal.
std::string LoopbackField(std::uint16_t port) {
    char field[16];
    std::snprintf(field, sizeof field, "0100007F:%04X", port);
    return field;
}

// The inode of the socket whose local and remote ends are as given; 0 when it has none (its
// holder closed it) or is not listed.
unsigned long SocketInode(const std::string& local, const std::string& remote) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        if (from == local && to == remote)
            return inode;
    }
    return 0;
}

bool HoldsSocket(pid_t pid, unsigned long inode) {
    const std::string target = "socket:[" + std::to_string(inode) + "]";
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(fd.path(), unreadable).string() == target)
            return true;
    }
    return false;
}

} // namespace

LoopbackPeer FindLoopbackPeer(std::uint16_t peerPort, std::uint16_t localPort,
                              const std::vector<pid_t>& candidates) {
    unsigned long inode = SocketInode(LoopbackField(peerPort), LoopbackField(localPort));
    if (inode == 0)
        return {};
    for (pid_t pid : candidates)
        if (pid != 0 && HoldsSocket(pid, inode))
            return {true, pid};
    return {true, 0};
}

} // namespace platform
