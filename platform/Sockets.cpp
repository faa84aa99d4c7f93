#include "platform/Sockets.h"

#include <algorithm>
#include <climits>
#include <sys/resource.h>

namespace platform {
namespace {

int gStartCount = 0;

int DescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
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

} // namespace platform
