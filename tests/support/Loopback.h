// Talking over 127.0.0.1: listeners with a port of their own, in the place of the servers that
// the system talks to, and messages to the system's own listeners.
#pragma once

#include "tests/support/ChildProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

struct LoopbackSocket {
    int fd = -1; // -1 when no socket could be had
    int port = 0;
};

// A socket listening on 127.0.0.1 at a port that the system picks.
inline LoopbackSocket ListenOnLoopback(int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            close(fd);
        return {};
    }
    return {fd, ntohs(address.sin_port)};
}

// A connection to 127.0.0.1:port that sends nothing yet; -1 when none could be made.
inline int ConnectOnLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Sends the bytes to 127.0.0.1:port on a connection of their own; false when they could not all
// be sent.
inline bool SendOnLoopback(int port, const std::string& bytes) {
    int fd = ConnectOnLoopback(port);
    bool sent =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0)
        close(fd);
    return sent;
}

// A process of another kind than a runner that sends to a listener on 127.0.0.1: as a user of
// its own (0: the test's user), from an IPv4 socket bound to an address of its own, or from an
// IPv6 socket connected to the IPv4-mapped form of 127.0.0.1.
struct ForeignSender {
    const char* name;
    uid_t uid = 0;
    const char* from = "127.0.0.1"; // the IPv4 source address; nullptr for IPv6
};

// Sends the bytes to 127.0.0.1:port from a child process of the kind, which then holds its end
// until the other side closes it (30 s at most). The child's id: it ends with status 0 when the
// other side closed the connection, 1 when it did not, 2 when it could not send.
inline pid_t SendFromChild(const ForeignSender& sender, int port, const std::string& bytes) {
    pid_t child = fork();
    if (child != 0)
        return child;
    if (sender.uid != 0 && !BecomeUser(sender.uid))
        _exit(2);
    int fd = -1;
    bool connected = false;
    if (sender.from) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, sender.from, &from.sin_addr);
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    } else {
        fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    if (!connected || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        _exit(2);
    pollfd closed{fd, POLLIN, 0};
    char byte;
    _exit(poll(&closed, 1, 30000) > 0 && read(fd, &byte, 1) <= 0 ? 0 : 1);
}

// Sends the bytes to 127.0.0.1:port count times from a child process of the user, on connections
// made one after another, each closed once the bytes are sent. The child's id: it ends with status
// 0 when every connection was made, 2 when one could not be.
inline pid_t FloodFromChild(uid_t uid, int port, int count, const std::string& bytes) {
    pid_t child = fork();
    if (child != 0)
        return child;
    if (!BecomeUser(uid))
        _exit(2);
    for (int i = 0; i < count; ++i)
        if (!SendOnLoopback(port, bytes))
            _exit(2);
    _exit(0);
}

// Takes every local port towards 127.0.0.1:port, as another user can: a child process of the
// user connects from 127.0.0.1 again and again and holds each connection open (after the other
// side has closed it, too) until no local port is left. The child's id once every port is
// taken; it holds them until it is ended. 0 when they were not all taken within `most`
// connections.
inline pid_t HoldEveryPortTowards(int port, uid_t uid, int most = 5000) {
    int taken[2];
    if (pipe2(taken, O_CLOEXEC) != 0)
        return 0;
    pid_t child = fork();
    if (child == 0) {
        rlimit files{static_cast<rlim_t>(most) + 64, static_cast<rlim_t>(most) + 64};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0 || !BecomeUser(uid))
            _exit(2);
        for (int held = 0; held <= most; ++held) {
            if (ConnectOnLoopback(port) >= 0)
                continue;
            if (errno != EADDRNOTAVAIL || write(taken[1], "", 1) != 1)
                break;
            for (;;)
                pause();
        }
        _exit(1);
    }
    close(taken[1]);
    char byte;
    bool holding = child > 0 && read(taken[0], &byte, 1) == 1;
    close(taken[0]);
    if (child > 0 && !holding) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return holding ? child : 0;
}

// Serves one connection at a time on a thread of its own, as Zelvane's listener does: reads
// what a connection sends until its sender has ended what it sends, then closes it. The messages
// wait, in order, to be received.
class LoopbackListener {
public:
    LoopbackListener() : socket_(ListenOnLoopback(8)) {
        if (socket_.fd < 0 || pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("no listener on 127.0.0.1");
        server_ = std::thread([this] { Serve(); });
    }
    ~LoopbackListener() {
        (void)!write(stop_[1], "", 1);
        server_.join();
        for (int fd : {socket_.fd, stop_[0], stop_[1]})
            close(fd);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return socket_.port; }

    // What the next connection sent; nothing when none has come within the bound.
    std::optional<std::string> Receive(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, bound, [this] { return !messages_.empty(); }))
            return std::nullopt;
        std::string message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

private:
    // Waits until fd can be read (true), or the listener is ending or the bound is up (false).
    bool WaitFor(int fd, int milliseconds) const {
        pollfd waits[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (poll(waits, 2, milliseconds) < 0 && errno == EINTR) {
        }
        return waits[1].revents == 0 && waits[0].revents != 0;
    }
    void Serve() {
        while (WaitFor(socket_.fd, -1)) {
            int connection = accept4(socket_.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string message;
            char buffer[256];
            ssize_t n;
            while (WaitFor(connection, 30000) && (n = read(connection, buffer, sizeof buffer)) > 0)
                message.append(buffer, static_cast<size_t>(n));
            close(connection);
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(message));
            arrived_.notify_all();
        }
    }

    LoopbackSocket socket_;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> messages_;
    std::thread server_;
};
