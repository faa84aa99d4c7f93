// Who sent what arrives on a TCP connection from this machine, as the kernel tells it. The
// socket-diagnostics netlink interface looks up the sender's socket by the connection's addresses
// and ports, whatever loopback address or family (IPv4, or IPv6 with an IPv4-mapped address) it
// comes from, and answers the user that owns that socket and its inode; a process holds the
// socket when its descriptor table names that inode. The same lookup finds who owns the listener
// that a connection to an address and port of this machine would reach, or the UDP socket that
// holds an address and port.
#pragma once

#include <optional>
#include <sys/socket.h>
#include <sys/types.h>

namespace platform {

struct SenderSocket {
    bool OwnUser = false;    // the sender's socket belongs to this process's user
    unsigned long Inode = 0; // 0 once no process holds the socket any more
};

// One exact lookup per connection, at a cost that does not grow with the number of sockets on
// the machine. Holds a netlink socket for its life.
class SenderLookup {
public:
    SenderLookup();
    ~SenderLookup();
    SenderLookup(const SenderLookup&) = delete;
    SenderLookup& operator=(const SenderLookup&) = delete;

    // The sender's socket of the connected TCP socket fd; nothing when the kernel knows no such
    // socket (the sender is not on this machine, or has gone) or cannot be asked.
    std::optional<SenderSocket> SenderOf(int fd);

    // The user that owns the socket of the protocol (IPPROTO_TCP or IPPROTO_UDP) whose own end is
    // own and that takes what comes from other, both of one family (IPv4 or IPv6): for TCP, the
    // listener that a connection from other would reach when other is all zeros; for UDP, the
    // socket that a datagram from other to own would reach. Nothing when there is none.
    std::optional<uid_t> OwnerOf(int protocol, const sockaddr_storage& own,
                                 const sockaddr_storage& other);

private:
    struct Found {
        uid_t uid;
        unsigned long inode;
    };
    // Sends the request (a socket-diagnostics lookup of its size) and reads the kernel's answer.
    std::optional<Found> Ask(void* request, size_t size);

    int netlink_ = -1;
    unsigned sequence_ = 0;
};

// True when the process holds the socket of the inode (one of its descriptors names it).
bool HoldsSocket(pid_t pid, unsigned long inode);

} // namespace platform
