/*
 * Resolves a host and sends one ICMP echo to its first IPv4 address, keeping process-wide state in
 * two globals: the handle that OpenPingSocket may open early and that every later ping reuses, and
 * the not-permitted flag that each PingAddress clears and PingFirstAddress sets from the handle it
 * got. Socket start-up and cleanup wrap a call only when its initSockets is true.
 */
#include "runner/modPing.h"

#include "platform/MessageBox.h"
#include "platform/Processes.h"
#include "platform/Sockets.h"

namespace {

// Packed the way StartWinsock unpacks a version: the major number in the low byte, the minor in
// the high one.
constexpr std::uint16_t kRequestedVersion = 0x0101;
constexpr const char* kEchoPayload = "Ping me baby, ping me";
constexpr int kEchoTimeoutMilliseconds = 500;

bool gNotPermitted = false;
platform::IcmpHandle gKeptHandle; // OpenPingSocket's

std::string DottedAddress(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
        text += (i ? "." : "") + std::to_string(LowByteOf(static_cast<unsigned char>(bytes[i])));
    return text;
}

// Element 0 of the resolved list is always empty, so the first real address is element 1, and
// fewer than two elements means nothing resolved.
std::int32_t PingFirstAddress(const std::string& address, ICMP_ECHO_REPLY& reply) {
    std::vector<std::string> addresses;
    if (!ResolveHostAddresses(address, addresses, false) || addresses.size() < 2)
        return -1;
    std::uint32_t target = platform::Ipv4AddressOf(addresses[1]);
    if (target == platform::kNoIpv4Address)
        return -1;
    bool kept = gKeptHandle.fd >= 0;
    platform::IcmpHandle handle = kept ? gKeptHandle : platform::IcmpCreateFile();
    // Set before the fd check so that a refused socket is still recorded for PingNotPermitted.
    gNotPermitted = platform::IcmpNotPermitted(handle);
    if (handle.fd < 0)
        return -1;
    std::int32_t result = -1;
    if (platform::IcmpSendEcho(handle, target, kEchoPayload, reply, kEchoTimeoutMilliseconds) > 0)
        result = static_cast<std::int32_t>(reply.Status);
    // Only a handle opened here is closed; the kept one stays open for later pings.
    if (!kept)
        platform::IcmpCloseHandle(handle);
    return result;
}

} // namespace

std::int32_t PingAddress(const std::string& address, ICMP_ECHO_REPLY& reply, bool initSockets) {
    if (initSockets)
        StartWinsock();
    // Cleared first so that a host which fails to resolve leaves the flag false.
    gNotPermitted = false;
    std::int32_t result = PingFirstAddress(address, reply);
    if (initSockets)
        StopWinsock();
    return result;
}

bool OpenPingSocket() {
    if (gKeptHandle.fd < 0)
        gKeptHandle = platform::IcmpCreateFile();
    return gKeptHandle.fd >= 0;
}

void ClosePingSocket() {
    if (gKeptHandle.fd >= 0)
        platform::IcmpCloseHandle(gKeptHandle);
    gKeptHandle = {};
    platform::OpenToOwnUser();
}

bool PingNotPermitted() {
    return gNotPermitted;
}

bool ResolveHostAddresses(const std::string& host, std::vector<std::string>& addresses,
                          bool initSockets) {
    // Element 0 is filled before start-up, so even a call that fails returns a list holding that
    // one empty element.
    addresses.assign(1, "");
    if (initSockets && !StartWinsock())
        return false;
    std::vector<std::string> found;
    bool resolved = platform::ResolveHostName(host, found);
    for (const std::string& bytes : found)
        addresses.push_back(DottedAddress(bytes));
    if (initSockets)
        StopWinsock();
    return resolved;
}

bool StartWinsock() {
    platform::SocketsInfo info;
    if (platform::SocketsStartup(kRequestedVersion, info) != 0)
        return false;
    std::uint8_t major = LowByteOf(info.version);
    std::uint8_t minor = HighByteOf(static_cast<std::int16_t>(info.version));
    // For example, version 0x0101 passes (major 1, minor 1), while 0x0001 fails (major 1, minor
    // 0).
    if (major < 1 || (major == 1 && minor < 1))
        return false;
    return info.maxSockets >= 1;
}

void StopWinsock() {
    if (platform::SocketsCleanup() != 0)
        platform::ShowMessageBox("Windows Sockets error occurred in Cleanup.",
                                 platform::MessageIcon::Exclamation);
}

std::uint8_t HighByteOf(std::int16_t value) {
    return static_cast<std::uint8_t>((value / 256) & 255);
}

std::uint8_t LowByteOf(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 255);
}
