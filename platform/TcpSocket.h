// A TCP client socket in the manner of a socket control: connect, send, close, and a state.
// Connecting and sending run without blocking; the waits take a bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

class TcpSocket {
public:
    enum SocketState : int { Closed = 0, Connecting = 6, Connected = 7, Error = 9 };
    // Why the last connection could not be made.
    enum class ConnectFailure {
        None,
        BadRequest,  // no such address or port
        NoLocalPort, // every local port towards that address and port is taken
        Refused,     // nobody listens there
        TimedOut,
        Other,
    };

    TcpSocket() = default;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket() { Close(); }

    SocketState State() const { return state_; }
    void Close();

    // Starts connecting to the dotted IPv4 address and port, from the dotted local address given
    // ("": the system's choice) with a port that the system chooses; false (state Error) when
    // the request cannot even start (bad address or port, no socket, no local port left).
    bool Connect(const std::string& address, std::int32_t port, const std::string& from = "");
    // Waits until the connection is made (true) or has failed or bound has passed (false).
    bool WaitUntilConnected(std::chrono::milliseconds bound);
    // Why the last Connect or WaitUntilConnected failed; None after a success.
    ConnectFailure LastConnectFailure() const { return failure_; }
    // Hands all of data to the connection; false when that fails or does not finish in bound.
    bool SendData(const std::string& data, std::chrono::milliseconds bound);
    // Ends what this side sends (the other side reads the end of the data) and waits, holding
    // the socket, until the other side has closed the connection or bound has passed.
    void EndSendingAndWaitForClose(std::chrono::milliseconds bound);

private:
    // Waits up to the deadline for the socket to take data: 0 when it does, else the error
    // (ETIMEDOUT at the deadline).
    int WaitWritable(std::chrono::steady_clock::time_point deadline);
    bool Fail(ConnectFailure failure = ConnectFailure::Other);
    bool FailWithError(int error);

    int fd_ = -1;
    SocketState state_ = Closed;
    ConnectFailure failure_ = ConnectFailure::None;
};

} // namespace platform
