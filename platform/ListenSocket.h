// A TCP socket listening on 127.0.0.1 and the connections it accepts, none of them blocking: the
// stand-in for a socket control's listening element and the elements that accept connections.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A socket listening on 127.0.0.1 at the port; -1 when the port cannot be had.
int ListenOnLoopbackPort(std::uint16_t port);

// What AcceptConnection gives when it takes no connection.
inline constexpr int kNoConnectionWaiting = -1;
inline constexpr int kAcceptFailed = -2; // no descriptor left, say

// The next connection waiting on the listening socket, with the sender's port.
int AcceptConnection(int listener, int& senderPort);

struct Arrived {
    std::string Data;   // what has arrived and was not read yet
    bool Ended = false; // the sender has closed its end, or the connection has failed
};
// Reads what has arrived on the connection, without waiting for more.
Arrived ReadArrived(int fd);

void CloseSocket(int fd);

} // namespace platform
