/*
 * Implements TcpSocket as a non-blocking IPv4 client. Connect leaves the state Connecting or
 * Connected. WaitUntilConnected and SendData then wait for the socket to take data, against a
 * steady-clock deadline. EndSendingAndWaitForClose half-closes the connection and drops incoming
 * bytes until the peer closes. Every failure goes through Fail, which closes the descriptor, sets
 * the state to Error and records a ConnectFailure; FailWithError turns an errno into that reason.
 * SendData fails unless the state is Connected, so a connect still in progress must pass
 * WaitUntilConnected first.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The error that a non-blocking connect left on the socket: 0 when it succeeded, or errno when the
// query itself fails.
int PendingError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

} // namespace

// The descriptor is set to -1, so a second Close, such as the destructor's, does nothing.
void TcpSocket::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    state_ = Closed;
}

// Close comes first because it resets the state to Closed; returning false lets callers write
// return Fail(...).
bool TcpSocket::Fail(ConnectFailure failure) {
    Close();
    state_ = Error;
    failure_ = failure;
    return false;
}

// Any errno not listed here, such as EHOSTUNREACH, becomes Other.
bool TcpSocket::FailWithError(int error) {
    switch (error) {
    case EADDRNOTAVAIL:
        return Fail(ConnectFailure::NoLocalPort);
    case ECONNREFUSED:
        return Fail(ConnectFailure::Refused);
    case ETIMEDOUT:
        return Fail(ConnectFailure::TimedOut);
    default:
        return Fail(ConnectFailure::Other);
    }
}

// Any earlier connection is closed first, so one object can be reused; failure_ is reset so that a
// success reads None.
bool TcpSocket::Connect(const std::string& address, std::int32_t port, const std::string& from) {
    Close();
    failure_ = ConnectFailure::None;
    sockaddr_in to{}, local{};
    to.sin_family = local.sin_family = AF_INET;
    // Checked before any socket exists, so a bad request leaves no descriptor: a port of 0 or
    // 70000, or a name such as "localhost" instead of a dotted address, fails as BadRequest.
    if (port < 1 || port > 65535 || inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1 ||
        (!from.empty() && inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1))
        return Fail(ConnectFailure::BadRequest);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    // Non-blocking, so connect returns at once instead of waiting for the handshake;
    // close-on-exec, so started programs do not inherit it.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return FailWithError(errno);
    // The local port is chosen at the connect, among those that no connection from that address
    // to that address and port holds.
    int later = 1;
    // Binds only when a local address is given; the option is set before bind so that bind itself
    // takes no port.
    if (!from.empty() &&
        (setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &later, sizeof later) != 0 ||
         bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0))
        return FailWithError(errno);
    // A connect can complete at once, for example on loopback; the state is then Connected without
    // a wait.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        state_ = Connected;
        return true;
    }
    // EINPROGRESS means the handshake goes on in the background; WaitUntilConnected finishes it.
    if (errno != EINPROGRESS)
        return FailWithError(errno);
    state_ = Connecting;
    return true;
}

int TcpSocket::WaitWritable(Clock::time_point deadline) {
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of 0, which would spin; EINTR just starts
        // another pass.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd wait{fd_, POLLOUT, 0};
        int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return errno;
        if (ready > 0) {
            int error = PendingError(fd_);
            // POLLERR or POLLHUP with no pending error is reported as EPIPE, so a hangup never
            // counts as writable.
            return (error != 0 || (wait.revents & (POLLERR | POLLHUP)) == 0) ? error : EPIPE;
        }
    }
    // Also reached at once when bound is zero or negative, since the loop never runs.
    return ETIMEDOUT;
}

bool TcpSocket::WaitUntilConnected(std::chrono::milliseconds bound) {
    if (state_ == Connecting) {
        if (int error = WaitWritable(Clock::now() + bound))
            return FailWithError(error);
        state_ = Connected;
    }
    // A Closed state (no Connect made) fails as Other; an Error state stays as it is, keeping its
    // recorded reason.
    return state_ == Connected || (state_ != Error && Fail());
}

bool TcpSocket::SendData(const std::string& data, std::chrono::milliseconds bound) {
    if (state_ != Connected)
        return Fail();
    // One deadline for all of this call's waits, so bound limits the whole send, not each partial
    // write.
    auto deadline = Clock::now() + bound;
    for (std::size_t sent = 0; sent < data.size();) {
        // MSG_NOSIGNAL gives EPIPE instead of SIGPIPE when the peer has closed. A partial send
        // just moves the offset; EAGAIN means the send buffer is full.
        ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n >= 0)
            sent += static_cast<std::size_t>(n);
        else if ((errno != EAGAIN && errno != EINTR) || WaitWritable(deadline) != 0)
            return Fail();
    }
    return true;
}

void TcpSocket::EndSendingAndWaitForClose(std::chrono::milliseconds bound) {
    if (state_ != Connected)
        return;
    // The peer sees the end of the data while this side can still read.
    shutdown(fd_, SHUT_WR);
    auto deadline = Clock::now() + bound;
    char ignored[256];
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd wait{fd_, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return;
        // Data is read only to notice the close: 0 means the peer closed. After a poll timeout,
        // recv gives EAGAIN and the loop checks the deadline.
        ssize_t n = recv(fd_, ignored, sizeof ignored, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

} // namespace platform
