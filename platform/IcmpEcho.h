// ICMP echo (ping) over IPv4: an ICMP datagram socket where the system allows one, else a raw
// socket. One echo request per call, answered by the first matching reply or error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// Status values of an echo reply.
enum IcmpStatus : std::uint32_t {
    IcmpSuccess = 0,
    IcmpDestNetUnreachable = 11002,
    IcmpDestHostUnreachable = 11003,
    IcmpDestProtocolUnreachable = 11004,
    IcmpDestPortUnreachable = 11005,
    IcmpTtlExpiredTransit = 11013,
    IcmpTtlExpiredReassembly = 11014,
    IcmpParameterProblem = 11015,
    IcmpSourceQuench = 11016,
    IcmpGeneralFailure = 11050,
};

constexpr std::size_t kEchoDataSize = 250;

// What one echo brought back. Only the status tells success (0) from failure.
struct IcmpEchoReply {
    std::uint32_t Address = 0; // the replying address, network byte order
    std::uint32_t Status = 0;
    std::uint32_t RoundTripTime = 0; // milliseconds
    std::uint16_t DataSize = 0;
    char Data[kEchoDataSize] = {};
};

struct IcmpHandle {
    int fd = -1; // -1: no socket could be opened
    bool raw = false;
    int error = 0; // with fd -1: why the last kind could not be opened (errno)
};

IcmpHandle IcmpCreateFile();

// True when no ICMP socket could be opened because the user may open neither kind: a datagram
// socket needs one of the user's groups in the sysctl net.ipv4.ping_group_range, a raw socket
// the capability CAP_NET_RAW.
bool IcmpNotPermitted(const IcmpHandle& handle);
void IcmpCloseHandle(IcmpHandle handle);

// Sends one echo request with the payload to the address (network byte order) and waits up to
// timeoutMilliseconds for the answer. Returns the number of replies stored in reply: 1 for an
// echo reply or an error report about the request, 0 when nothing came back in time.
// One handle may serve any number of requests: answers to earlier ones are passed over.
int IcmpSendEcho(IcmpHandle handle, std::uint32_t address, std::string_view payload,
                 IcmpEchoReply& reply, int timeoutMilliseconds);

// The status that an ICMP message of that type and code stands for.
std::uint32_t IcmpStatusOf(std::uint8_t type, std::uint8_t code);

// Reads a packet received on a raw socket (IP header first): true, with reply filled, when it is
// the echo reply from address to the request with that identifier and sequence, or an error
// report about that request; false for any other packet (our own request on the loopback, other
// programs' pings, short or damaged packets).
bool ReadRawIcmpAnswer(std::span<const unsigned char> packet, std::uint32_t address,
                       std::uint16_t identifier, std::uint16_t sequence, IcmpEchoReply& reply);

} // namespace platform
