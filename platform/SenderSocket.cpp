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

// The lookup of the socket whose own end is from and whose other end is to: the kernel finds
// an IPv4-mapped IPv6 socket by its IPv4 addresses too.
DiagRequest RequestFor(const sockaddr_in& from, const sockaddr_in& to, unsigned sequence) {
    DiagRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = sequence;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0U;
    request.body.id.idiag_sport = from.sin_port;
    request.body.id.idiag_dport = to.sin_port;
    std::memcpy(request.body.id.idiag_src, &from.sin_addr, sizeof from.sin_addr);
    std::memcpy(request.body.id.idiag_dst, &to.sin_addr, sizeof to.sin_addr);
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

bool Addresses(int fd, sockaddr_in& local, sockaddr_in& peer) {
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
           getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
           local.sin_family == AF_INET && peer.sin_family == AF_INET;
}

} // namespace

SenderLookup::SenderLookup()
    : netlink_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}

SenderLookup::~SenderLookup() {
    if (netlink_ >= 0)
        close(netlink_);
}

// The kernel answers within the request, so the answer is read without waiting; answers to
// earlier requests that were not read are passed over.
std::optional<SenderSocket> SenderLookup::SenderOf(int fd) {
    sockaddr_in local{}, peer{};
    if (netlink_ < 0 || !Addresses(fd, local, peer))
        return std::nullopt;
    DiagRequest request = RequestFor(peer, local, ++sequence_);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(netlink_, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof request))
        return std::nullopt;
    alignas(nlmsghdr) char answer[1024];
    for (;;) {
        ssize_t n = recv(netlink_, answer, sizeof answer, MSG_DONTWAIT);
        auto* header = reinterpret_cast<const nlmsghdr*>(answer);
        if (n < 0 || !NLMSG_OK(header, static_cast<unsigned>(n)))
            return std::nullopt;
        if (header->nlmsg_seq != sequence_)
            continue;
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return std::nullopt; // an error answer: no such socket
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        return SenderSocket{found->idiag_uid == geteuid(), found->idiag_inode};
    }
}

bool HoldsSocket(pid_t pid, unsigned long inode) {
    if (pid <= 0 || inode == 0)
        return false;
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(folder.c_str());
    if (!descriptors)
        return false;
    const std::string target = "socket:[" + std::to_string(inode) + "]";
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
