#include "platform/SqlServerCheck.h"

#include "platform/FileStatus.h"
#include "platform/Locations.h"
#include "platform/SenderSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultPort = 1433;
constexpr int kBrowserPort = 1434;
constexpr uid_t kDefaultFirstOrdinaryUid = 1000;
constexpr auto kBrowserRepeat = std::chrono::seconds(1);
const char* const kTrustedOwners = "not root, a system account or this program's user";

// A server as the client takes it: a host with its port, or with an instance whose port the
// server's browser names (port 0 then).
struct Place {
    std::string host;
    int port = kDefaultPort;
    std::string instance;
};

// 0 for anything but a port number (what follows the digits does not count, as with the client).
int PortNumber(const std::string& text) {
    long port = std::strtol(text.c_str(), nullptr, 10);
    return port > 0 && port <= 65535 ? static_cast<int>(port) : 0;
}

// The last ':' (or, without one, the last ',') divides host and port; a host in brackets (an
// IPv6 address) ends at "]:" or "],". Without a port, a '\' divides host and instance.
Place PlaceOf(const std::string& server) {
    Place place;
    size_t divide = std::string::npos, hostStart = 0, hostEnd = 0;
    if (server.rfind('[', 0) == 0) {
        divide = server.find("]:");
        if (divide == std::string::npos)
            divide = server.find("],");
        hostStart = 1;
        hostEnd = divide;
        divide = divide == std::string::npos ? divide : divide + 1;
    } else {
        divide = server.rfind(':');
        if (divide == std::string::npos)
            divide = server.rfind(',');
        hostEnd = divide;
    }
    if (divide != std::string::npos && divide != 0) {
        place.host = server.substr(hostStart, hostEnd - hostStart);
        place.port = PortNumber(server.substr(divide + 1));
        return place;
    }
    size_t backslash = server.rfind('\\');
    if (backslash != std::string::npos && backslash != 0) {
        place.host = server.substr(0, backslash);
        place.instance = server.substr(backslash + 1);
        place.port = 0;
        return place;
    }
    place.host = server;
    return place;
}

// An IPv4-mapped IPv6 address becomes the IPv4 address it stands for.
sockaddr_storage Unmapped(const sockaddr* address) {
    sockaddr_storage plain{};
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (!IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            std::memcpy(&plain, v6, sizeof *v6);
            return plain;
        }
        auto& v4 = reinterpret_cast<sockaddr_in&>(plain);
        v4.sin_family = AF_INET;
        std::memcpy(&v4.sin_addr, &v6->sin6_addr.s6_addr[12], sizeof v4.sin_addr);
        return plain;
    }
    std::memcpy(&plain, address, sizeof(sockaddr_in));
    return plain;
}

std::uint32_t V4(const sockaddr_storage& address) {
    return ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
}
const in6_addr& V6(const sockaddr_storage& address) {
    return reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
}

bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family)
        return false;
    return a.ss_family == AF_INET ? V4(a) == V4(b) : IN6_ARE_ADDR_EQUAL(&V6(a), &V6(b));
}

// Every address of the name (IPv4 and IPv6 alike), each once; none when it does not resolve.
std::vector<sockaddr_storage> AddressesOf(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<sockaddr_storage> addresses;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        sockaddr_storage address = Unmapped(entry->ai_addr);
        if (std::none_of(addresses.begin(), addresses.end(),
                         [&](const auto& known) { return SameAddress(known, address); }))
            addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

// A connection to the unspecified address goes to the loopback address of its family.
bool LoopbackOrUnspecified(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return V4(address) >> 24 == 127 || V4(address) == INADDR_ANY;
    return IN6_IS_ADDR_LOOPBACK(&V6(address)) || IN6_IS_ADDR_UNSPECIFIED(&V6(address));
}

// The addresses of this machine's interfaces.
std::vector<sockaddr_storage> OwnAddresses() {
    std::vector<sockaddr_storage> own;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return own;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
        if (entry->ifa_addr &&
            (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6))
            own.push_back(Unmapped(entry->ifa_addr));
    freeifaddrs(interfaces);
    return own;
}

// The addresses of the name that are on this machine.
std::vector<sockaddr_storage> LocalAmong(const std::vector<sockaddr_storage>& addresses) {
    std::vector<sockaddr_storage> local, own;
    bool ownRead = false;
    for (const auto& address : addresses) {
        if (!LoopbackOrUnspecified(address) && !ownRead) {
            own = OwnAddresses();
            ownRead = true;
        }
        if (LoopbackOrUnspecified(address) ||
            std::any_of(own.begin(), own.end(),
                        [&](const auto& mine) { return SameAddress(mine, address); }))
            local.push_back(address);
    }
    return local;
}

// The address with the port; the unspecified address as the loopback address it reaches.
sockaddr_storage WithPort(const sockaddr_storage& address, int port) {
    sockaddr_storage target = address;
    if (target.ss_family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(target);
        if (v4.sin_addr.s_addr == htonl(INADDR_ANY))
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(target);
        if (IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr))
            v6.sin6_addr = in6addr_loopback;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    }
    return target;
}

socklen_t SizeOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "";
    const void* bytes =
        address.ss_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr)
            : static_cast<const void*>(&V6(address));
    inet_ntop(address.ss_family, bytes, text, sizeof text);
    return text;
}

int PortOf(const sockaddr_storage& address) {
    return ntohs(address.ss_family == AF_INET
                     ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                     : reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// "address:port" as the client takes it, an IPv6 address in brackets.
std::string ClientName(const sockaddr_storage& address) {
    std::string host = AddressText(address);
    if (address.ss_family == AF_INET6)
        host = "[" + host + "]";
    return host + ":" + std::to_string(PortOf(address));
}

std::string PortText(const sockaddr_storage& address) {
    return "port " + std::to_string(PortOf(address)) + " of " + AddressText(address);
}

// The TCP port in a browser's answer to one instance: 0x05, the length (16 bits, little-endian)
// and "name;value;" pairs, among them "tcp;port". 0 when it names none.
int PortInAnswer(const unsigned char* answer, size_t size) {
    if (size < 3 || answer[0] != 0x05)
        return 0;
    size_t length = std::min<size_t>(answer[1] | answer[2] << 8, size - 3);
    std::istringstream pairs(std::string(reinterpret_cast<const char*>(answer + 3), length));
    std::string name, value;
    while (std::getline(pairs, name, ';') && std::getline(pairs, value, ';'))
        if (strcasecmp(name.c_str(), "tcp") == 0)
            return PortNumber(value);
    return 0;
}

// What a browser answer came to: the port, or the owner of a socket whose answer did not count.
struct InstanceAnswer {
    int port = 0;
    std::optional<uid_t> foreignOwner;
};

// Asks the browser at the server's address (UDP 1434) for the instance's port, once a second,
// until the deadline, an answer, or until nothing is there to answer. The socket is connected to
// that address and port, so only datagrams from there arrive; an answer counts only from a socket
// of a trusted owner, and one from another user's socket on that port ends the asking.
InstanceAnswer AskBrowser(SenderLookup& lookup, const sockaddr_storage& server,
                          const std::string& instance, Clock::time_point deadline) {
    InstanceAnswer result;
    sockaddr_storage browser = WithPort(server, kBrowserPort), local{};
    socklen_t localSize = sizeof local;
    int fd = socket(server.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&browser), SizeOf(browser)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
        if (fd >= 0)
            close(fd);
        return result;
    }
    const std::string request = "\x04" + instance;
    for (auto nextAsk = Clock::now(); Clock::now() < deadline && result.port == 0;) {
        if (Clock::now() >= nextAsk) {
            if (send(fd, request.data(), request.size(), 0) < 0 && errno == ECONNREFUSED)
                break;
            nextAsk += kBrowserRepeat;
        }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(nextAsk, deadline) -
                                                                 Clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(wait.count(), 0))) <= 0)
            continue;
        unsigned char answer[4096];
        ssize_t got = recv(fd, answer, sizeof answer, 0);
        if (got < 0 && errno == ECONNREFUSED)
            break; // nothing listens there
        if (got <= 0)
            continue;
        std::optional<uid_t> owner = lookup.OwnerOf(IPPROTO_UDP, browser, local);
        if (owner && TrustedServerOwner(*owner)) {
            result.port = PortInAnswer(answer, static_cast<size_t>(got));
        } else if (owner) { // another user holds the browser's port: no true answer can come
            result.foreignOwner = owner;
            break;
        }
    }
    close(fd);
    return result;
}

std::string HeldBy(uid_t owner) {
    return "the user " + UserName(owner) + ", " + kTrustedOwners;
}

uid_t FirstOrdinaryUid() {
    std::ifstream definitions(SystemConfigFolder() + "/login.defs");
    std::string line;
    while (std::getline(definitions, line)) {
        std::istringstream words(line);
        std::string name;
        long value = 0;
        if (words >> name >> value && name == "UID_MIN" && value > 0)
            return static_cast<uid_t>(value);
    }
    return kDefaultFirstOrdinaryUid;
}

// The checks of one server on this machine: the first address whose listener a trusted owner
// holds is the target; otherwise the refusal (another user holds a port), or else the last reason.
class LocalCheck {
public:
    LocalCheck(const Place& place, Clock::time_point deadline)
        : place_(place), deadline_(deadline) {}

    SqlServerTarget Of(const std::vector<sockaddr_storage>& addresses) {
        for (const auto& address : addresses)
            if (std::optional<sockaddr_storage> target = Checked(address))
                return {SqlServerTarget::Checked, ClientName(*target), ""};
        if (!refusal_.empty())
            return {SqlServerTarget::Untrusted, "", refusal_};
        return {SqlServerTarget::Unavailable, "", reason_};
    }

private:
    std::optional<sockaddr_storage> Checked(const sockaddr_storage& address) {
        int port = place_.port;
        if (!place_.instance.empty())
            port = InstancePort(address);
        if (port == 0) {
            if (place_.instance.empty())
                reason_ = "The server names no port number";
            return std::nullopt;
        }
        sockaddr_storage target = WithPort(address, port), anyone{};
        anyone.ss_family = target.ss_family;
        std::optional<uid_t> owner = lookup_.OwnerOf(IPPROTO_TCP, target, anyone);
        if (!owner)
            reason_ = "Nothing listens on " + PortText(target);
        else if (!TrustedServerOwner(*owner))
            refusal_ = "No SQL Server login is sent to " + PortText(target) + ": it is held by " +
                       HeldBy(*owner);
        else
            return target;
        return std::nullopt;
    }

    int InstancePort(const sockaddr_storage& address) {
        InstanceAnswer answer = AskBrowser(lookup_, address, place_.instance, deadline_);
        if (answer.port == 0 && answer.foreignOwner)
            refusal_ = "The port of the SQL Server instance " + place_.instance + " at " +
                       AddressText(WithPort(address, 0)) + " is not taken from an answer of " +
                       HeldBy(*answer.foreignOwner);
        else if (answer.port == 0)
            reason_ = "The SQL Server instance " + place_.instance + " at " +
                      AddressText(WithPort(address, 0)) + " names no port";
        return answer.port;
    }

    const Place& place_;
    Clock::time_point deadline_;
    SenderLookup lookup_;
    std::string refusal_;
    std::string reason_;
};

} // namespace

SqlServerTarget CheckSqlServer(const std::string& server, Clock::time_point deadline) {
    Place place = PlaceOf(server);
    std::vector<sockaddr_storage> local = LocalAmong(AddressesOf(place.host));
    if (local.empty())
        return {SqlServerTarget::Elsewhere, server, ""};
    return LocalCheck(place, deadline).Of(local);
}

bool TrustedServerOwner(uid_t owner) {
    return owner == 0 || owner == geteuid() || owner < FirstOrdinaryUid();
}

} // namespace platform
