/*
 * Looks up one socket by its exact addresses and ports through the kernel's socket-diagnostics
 * netlink interface, answering the owning user and the inode, and checks whether a process's
 * descriptors name that inode. SenderLookup opens its netlink socket when built; SenderOf and
 * OwnerOf build a request with RequestFor, stamp it with the next sequence number and hand it to
 * Ask, which sends it and reads the answer with that number. HoldsSocket ties an inode to a
 * process through its folder under /proc.
 */
#include "platform/SenderSocket.h"

#include <cstring>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// One end of a socket as the lookup takes it: the port and the address in network order.
void PutEnd(const sockaddr_storage& end, __be16& port, __be32 (&address)[4]) {
    if (end.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(end);
        port = v6.sin6_port;
        std::memcpy(address, &v6.sin6_addr, sizeof v6.sin6_addr);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(end);
        port = v4.sin_port;
        std::memcpy(address, &v4.sin_addr, sizeof v4.sin_addr);
    }
}

// The lookup of the socket whose source is from and whose destination is to, as the kernel names
// them: for TCP the socket's own end is from; for UDP it is to. The kernel finds an IPv4-mapped
// IPv6 socket by its IPv4 addresses too.
DiagRequest RequestFor(int protocol, const sockaddr_storage& from, const sockaddr_storage& to,
                       unsigned sequence) {
    DiagRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = sequence;
    request.body.sdiag_family = static_cast<__u8>(from.ss_family);
    request.body.sdiag_protocol = static_cast<__u8>(protocol);
    // Every state bit is set, so a listening or connected socket matches alike.
    request.body.idiag_states = ~0U;
    PutEnd(from, request.body.id.idiag_sport, request.body.id.idiag_src);
    PutEnd(to, request.body.id.idiag_dport, request.body.id.idiag_dst);
    // Without a cookie the kernel matches by addresses and ports alone.
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

bool Addresses(int fd, sockaddr_storage& local, sockaddr_storage& peer) {
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    // getpeername fails on an unconnected socket; only IPv4 on both ends is looked up.
    return getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
           getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
           local.ss_family == AF_INET && peer.ss_family == AF_INET;
}

} // namespace

SenderLookup::SenderLookup()
    : netlink_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}

SenderLookup::~SenderLookup() {
    if (netlink_ >= 0)
        close(netlink_);
}

std::optional<SenderSocket> SenderLookup::SenderOf(int fd) {
    sockaddr_storage local{}, peer{};
    if (!Addresses(fd, local, peer))
        return std::nullopt;
    DiagRequest request = RequestFor(IPPROTO_TCP, peer, local, ++sequence_);
    std::optional<Found> found = Ask(&request, sizeof request);
    if (!found)
        return std::nullopt;
    return SenderSocket{found->uid == geteuid(), found->inode};
}

std::optional<uid_t> SenderLookup::OwnerOf(int protocol, const sockaddr_storage& own,
                                           const sockaddr_storage& other) {
    if (own.ss_family != other.ss_family || (own.ss_family != AF_INET && own.ss_family != AF_INET6))
        return std::nullopt;
    // For UDP the kernel names the socket's own end as the destination, so the ends swap.
    DiagRequest request = protocol == IPPROTO_UDP ? RequestFor(protocol, other, own, ++sequence_)
                                                  : RequestFor(protocol, own, other, ++sequence_);
    std::optional<Found> found = Ask(&request, sizeof request);
    if (!found)
        return std::nullopt;
    return found->uid;
}

// The kernel answers within the request, so the answer is read without waiting; answers to
// earlier requests that were not read are passed over.
std::optional<SenderLookup::Found> SenderLookup::Ask(void* request, size_t size) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (netlink_ < 0 || sendto(netlink_, request, size, 0, reinterpret_cast<sockaddr*>(&kernel),
                               sizeof kernel) != static_cast<ssize_t>(size))
        return std::nullopt;
    alignas(nlmsghdr) char answer[1024];
    for (;;) {
        ssize_t n = recv(netlink_, answer, sizeof answer, MSG_DONTWAIT);
        auto* header = reinterpret_cast<const nlmsghdr*>(answer);
        if (n < 0 || !NLMSG_OK(header, static_cast<unsigned>(n)))
            return std::nullopt;
        // An answer to an earlier request that was never read carries an older number and is
        // skipped.
        if (header->nlmsg_seq != sequence_)
            continue;
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return std::nullopt; // an error answer: no such socket
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        return Found{found->idiag_uid, found->idiag_inode};
    }
}

bool HoldsSocket(pid_t pid, unsigned long inode) {
    if (pid <= 0 || inode == 0)
        return false;
    // opendir fails on a process whose descriptors this user may not read, which gives false.
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(folder.c_str());
    if (!descriptors)
        return false;
    const std::string target = "socket:[" + std::to_string(inode) + "]";
    // "socket:[" with up to twenty digits and "]" fits; a longer link target is cut to 64 bytes
    // and cannot match, and "." and ".." are no links, so readlinkat fails on them.
    char link[64];
    bool holds = false;
    while (const dirent* entry = readdir(descriptors)) {
        ssize_t n = readlinkat(dirfd(descriptors), entry->d_name, link, sizeof link);
        if (n > 0 && std::string(link, static_cast<size_t>(n)) == target) {
            holds = true;
            break;
        }
    }
    closedir(descriptors);
    return holds;
}

} // namespace platform
