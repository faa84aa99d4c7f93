/*
 * Provides a counted socket-library start-up over POSIX calls: start-up reports the descriptor
 * limit and counts one more, and clean-up counts one less. Host names resolve through
 * gethostbyname into raw address bytes.
 */
#include "platform/Sockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <netdb.h>
#include <sys/resource.h>

namespace platform {
namespace {

// Start-ups not yet ended by a clean-up; it never drops below 0 because clean-up refuses at 0.
int gStartCount = 0;

int DescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
    // A larger soft limit is clamped, e.g. 2^40 gives INT_MAX.
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
}

} // namespace

int SocketsStartup(std::uint16_t requestedVersion, SocketsInfo& info) {
    info.version = requestedVersion;
    info.maxSockets = DescriptorLimit();
    ++gStartCount;
    return 0;
}

int SocketsCleanup() {
    if (gStartCount == 0)
        return -1;
    --gStartCount;
    return 0;
}

bool ResolveHostName(const std::string& host, std::vector<std::string>& addresses) {
    addresses.clear();
    const hostent* entry = gethostbyname(host.c_str());
    if (!entry)
        return false;
    for (char** at = entry->h_addr_list; *at; ++at)
        addresses.emplace_back(*at, static_cast<size_t>(entry->h_length));
    return true;
}

std::uint32_t Ipv4AddressOf(const std::string& dotted) {
    return inet_addr(dotted.c_str());
}

} // namespace platform
