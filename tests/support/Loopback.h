// Talking over 127.0.0.1: listeners with a port of their own, in the place of the servers that
// the system talks to, and messages to the system's own listeners.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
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

// Takes one connection at a time and reads what it sends.
class LoopbackListener {
public:
    LoopbackListener() : socket_(ListenOnLoopback(8)) {
        if (socket_.fd < 0)
            throw std::runtime_error("no listener on 127.0.0.1");
    }
    ~LoopbackListener() { close(socket_.fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return socket_.port; }

    // Everything that the next connection sends until it closes; nothing when no connection
    // comes within the bound.
    std::optional<std::string> Receive(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        pollfd wait{socket_.fd, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(bound.count())) <= 0)
            return std::nullopt;
        int connection = accept(socket_.fd, nullptr, nullptr);
        std::string message;
        char buffer[256];
        ssize_t n;
        pollfd data{connection, POLLIN, 0};
        while (poll(&data, 1, 30000) > 0 && (n = read(connection, buffer, sizeof buffer)) > 0)
            message.append(buffer, static_cast<size_t>(n));
        close(connection);
        return message;
    }

private:
    LoopbackSocket socket_;
};
