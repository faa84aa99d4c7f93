// Who holds the other end of a TCP connection on 127.0.0.1, from the kernel's socket tables: the
// peer's entry in /proc/net/tcp gives its socket's inode, and a process holds the socket when its
// descriptor table names that inode.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace platform {

struct LoopbackPeer {
    // Some process still holds the peer's socket open (false once its holder has closed it, as
    // a process does that has sent what it had to send and ended).
    bool Open = false;
    // The one of the candidates that holds it; 0 when none of them does.
    pid_t Holder = 0;
};

// The peer of the connection between 127.0.0.1:peerPort and our 127.0.0.1:localPort, looked for
// among the candidate processes.
LoopbackPeer FindLoopbackPeer(std::uint16_t peerPort, std::uint16_t localPort,
                              const std::vector<pid_t>& candidates);

} // namespace platform
