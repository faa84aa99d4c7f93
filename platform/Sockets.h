// The start-up and clean-up of the socket library. POSIX sockets need neither, but callers
// pair them as they would elsewhere: start-up is counted, and a clean-up without a start-up
// left to end fails.
#pragma once

#include <cstdint>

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

} // namespace platform
