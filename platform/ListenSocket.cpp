#include "platform/ListenSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// The address may be taken again at once after an earlier listener on it ended, as a socket
// control's listener does. The queue of connections waiting to be taken is the deepest that the
// system allows (net.core.somaxconn), so that a flood of others' connections overflows it as
// late as can be.
int ListenOnLoopbackPort(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, std::numeric_limits<int>::max()) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int AcceptConnection(int listener, int& senderPort) {
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&sender), &size,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
    senderPort = ntohs(sender.sin_port);
    if (fd >= 0)
        return fd;
    // A connection that its sender reset before it was taken is no failure of the listener.
    bool none = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED;
    return none ? kNoConnectionWaiting : kAcceptFailed;
}

// A sender that keeps sending is read up to a bound: what stands beyond it belongs to a later
// read.
Arrived ReadArrived(int fd) {
    constexpr size_t kMostPerRead = 65536;
    Arrived arrived;
    char buffer[4096];
    while (arrived.Data.size() < kMostPerRead) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            arrived.Data.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        arrived.Ended = n == 0 || errno != EAGAIN;
        break;
    }
    return arrived;
}

void CloseSocket(int fd) {
    close(fd);
}

} // namespace platform
