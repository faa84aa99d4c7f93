// The start-up and clean-up of the socket library, and IPv4 host names and addresses. POSIX
// sockets need no start-up or clean-up, but callers pair them as they would elsewhere: start-up
// is counted, and a clean-up without a start-up left to end fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SocketsInfo {
    std::uint16_t version = 0; // major version in the low byte, minor in the high byte
    int maxSockets = 0;        // the most sockets the process may have open (descriptor limit)
};

// 0 when the library is usable; info receives the version offered (every version asked for is
// offered) and the descriptor limit.
int SocketsStartup(std::uint16_t requestedVersion, SocketsInfo& info);

// 0 when a start-up was ended; non-zero when none was left to end.
int SocketsCleanup();

// The host's IPv4 addresses in the resolver's order, each as its bytes in network order; false
// when the host does not resolve.
bool ResolveHostName(const std::string& host, std::vector<std::string>& addresses);

// The number that the dotted IPv4 address (as the resolver writes it) stands for, in network byte
// order; kNoIpv4Address for a text that is no such address.
inline constexpr std::uint32_t kNoIpv4Address = 0xFFFFFFFF;
std::uint32_t Ipv4AddressOf(const std::string& dotted);

} // namespace platform
