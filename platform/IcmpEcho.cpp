/*
 * Sends one ICMP echo request per call and waits for the first packet that answers it.
 * IcmpCreateFile prefers a datagram socket, where the kernel owns the identifier and queues error
 * reports on the socket's error queue. It falls back to a raw socket, where every ICMP packet
 * arrives with its IP header and is matched by hand. IcmpSendEcho drops stale reports, sends, then
 * polls until the deadline, passing each readable packet to ReadAnswer, which branches on the
 * socket kind. The shared sequence counter tells answers to earlier calls apart.
 */
#include "platform/IcmpEcho.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

enum IcmpType : std::uint8_t {
    kEchoReply = 0,
    kDestUnreachable = 3,
    kSourceQuench = 4,
    kEchoRequest = 8,
    kTimeExceeded = 11,
    kParameterProblem = 12,
};

// ICMP header layout: type at byte 0, code at 1, checksum at 2 and 3, identifier at 4 and 5,
// sequence at 6 and 7.
constexpr std::size_t kIcmpHeaderSize = 8;
// An IPv4 header without options.
constexpr std::size_t kMinIpHeaderSize = 20;

using Clock = std::chrono::steady_clock;

// Advanced by every IcmpSendEcho call and wraps from 65535 to 0. A late reply to an earlier
// request on the same handle carries an older number and is passed over.
std::uint16_t gSequence = 0;

// Big-endian: bytes 0x12 0x34 give 0x1234.
std::uint16_t Read16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

// Keeps the four bytes in network order, the order the caller's address is in, so the two compare
// directly.
std::uint32_t ReadAddress(const unsigned char* at) {
    std::uint32_t address;
    std::memcpy(&address, at, sizeof address);
    return address;
}

// Ones'-complement sum of big-endian 16-bit words, with an odd last byte padded by zero and
// carries folded back, then inverted. For 08 00 00 00 12 34 00 01 the sum is 0x0800 + 0x1234 +
// 0x0001 = 0x1A35, giving 0xE5CA.
std::uint16_t Checksum(const std::vector<unsigned char>& message) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < message.size(); i += 2)
        sum += static_cast<std::uint32_t>(message[i] << 8) +
               (i + 1 < message.size() ? message[i + 1] : 0);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::vector<unsigned char> EchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                       std::string_view payload) {
    std::vector<unsigned char> message(kIcmpHeaderSize);
    message[0] = kEchoRequest;
    message[4] = static_cast<unsigned char>(identifier >> 8);
    message[5] = static_cast<unsigned char>(identifier);
    message[6] = static_cast<unsigned char>(sequence >> 8);
    message[7] = static_cast<unsigned char>(sequence);
    message.insert(message.end(), payload.begin(), payload.end());
    // The checksum bytes are still zero from the vector's construction when the sum is taken, as
    // the checksum has to be computed over them as zero.
    std::uint16_t sum = Checksum(message);
    message[2] = static_cast<unsigned char>(sum >> 8);
    message[3] = static_cast<unsigned char>(sum);
    return message;
}

bool IsErrorReport(std::uint8_t type) {
    return type == kDestUnreachable || type == kSourceQuench || type == kTimeExceeded ||
           type == kParameterProblem;
}

void StoreEchoReply(std::span<const unsigned char> message, std::uint32_t from,
                    IcmpEchoReply& reply) {
    auto data = message.subspan(kIcmpHeaderSize);
    // Echo data beyond kEchoDataSize is cut off: a 300-byte payload stores 250 bytes.
    std::size_t size = std::min(data.size(), kEchoDataSize);
    reply.Address = from;
    reply.Status = IcmpSuccess;
    reply.DataSize = static_cast<std::uint16_t>(size);
    std::memcpy(reply.Data, data.data(), size);
}

void StoreErrorReport(std::uint8_t type, std::uint8_t code, std::uint32_t from,
                      IcmpEchoReply& reply) {
    reply.Address = from;
    reply.Status = IcmpStatusOf(type, code);
    reply.DataSize = 0;
}

// The ICMP message inside an IPv4 packet; empty when the packet is too short to hold one.
std::span<const unsigned char> IcmpMessageOf(std::span<const unsigned char> packet) {
    if (packet.size() < kMinIpHeaderSize)
        return {};
    // The low nibble counts 32-bit words, so a first byte of 0x45 gives 20 bytes and 0x46 gives
    // 24. Checking both bounds keeps the subspan and the later reads of bytes 4 to 7 inside the
    // packet.
    std::size_t headerSize = (packet[0] & 0x0F) * 4u;
    if (headerSize < kMinIpHeaderSize || packet.size() < headerSize + kIcmpHeaderSize)
        return {};
    return packet.subspan(headerSize);
}

bool IsRequestOrReply(std::span<const unsigned char> message, std::uint8_t type,
                      std::uint16_t identifier, std::uint16_t sequence) {
    return message[0] == type && Read16(message.data() + 4) == identifier &&
           Read16(message.data() + 6) == sequence;
}

// An error report carries the IP header and the first 8 bytes of the request it is about.
bool IsAboutOurRequest(std::span<const unsigned char> inner, std::uint32_t address,
                       std::uint16_t identifier, std::uint16_t sequence) {
    // The inner IP header's destination (offset 16) must be the pinged address, and its ICMP part
    // must be our request.
    auto request = IcmpMessageOf(inner);
    return !request.empty() && ReadAddress(inner.data() + 16) == address &&
           IsRequestOrReply(request, kEchoRequest, identifier, sequence);
}

// The answer on a datagram socket: the kernel has matched the identifier, and hands over the
// ICMP message without the IP header.
bool ReadDatagramAnswer(std::span<const unsigned char> message, std::uint32_t from,
                        std::uint32_t address, std::uint16_t sequence, IcmpEchoReply& reply) {
    // The identifier is not compared here, but the sender must be the pinged address. A reply from
    // elsewhere, or one with an older sequence, is dropped.
    if (message.size() < kIcmpHeaderSize || message[0] != kEchoReply ||
        Read16(message.data() + 6) != sequence || from != address)
        return false;
    StoreEchoReply(message, from, reply);
    return true;
}

// An error report on a datagram socket arrives in its error queue.
bool ReadDatagramError(int fd, IcmpEchoReply& reply) {
    char control[512];
    unsigned char data[576];
    iovec io{data, sizeof data};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_DONTWAIT returns at once on an empty queue. POLLERR without a queued report then gives
    // false and the wait loop goes on.
    if (recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        return false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_RECVERR)
            continue;
        sock_extended_err error;
        std::memcpy(&error, CMSG_DATA(header), sizeof error);
        // Errors that did not come from an ICMP message are passed over.
        if (error.ee_origin != SO_EE_ORIGIN_ICMP)
            continue;
        sockaddr_in offender; // follows the error record
        std::memcpy(&offender, CMSG_DATA(header) + sizeof error, sizeof offender);
        StoreErrorReport(error.ee_type, error.ee_code, offender.sin_addr.s_addr, reply);
        return true;
    }
    return false;
}

// Reads what is waiting on the socket: true when it answered the request.
bool ReadAnswer(IcmpHandle handle, short events, std::uint32_t address, std::uint16_t identifier,
                std::uint16_t sequence, IcmpEchoReply& reply) {
    // On a datagram socket, POLLERR means a report waits in the error queue. A raw socket always
    // takes the recvfrom path.
    if (!handle.raw && (events & POLLERR))
        return ReadDatagramError(handle.fd, reply);
    unsigned char packet[1500];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    ssize_t size = recvfrom(handle.fd, packet, sizeof packet, MSG_DONTWAIT,
                            reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0)
        return false;
    std::span<const unsigned char> received(packet, static_cast<std::size_t>(size));
    if (handle.raw)
        return ReadRawIcmpAnswer(received, address, identifier, sequence, reply);
    return ReadDatagramAnswer(received, from.sin_addr.s_addr, address, sequence, reply);
}

// A datagram socket that serves more than one request may hold error reports that came after
// an earlier request's time-out: they are passed over (echo replies are told apart by their
// sequence numbers).
void DropLateErrorReports(int fd) {
    unsigned char ignored[576];
    while (recv(fd, ignored, sizeof ignored, MSG_ERRQUEUE | MSG_DONTWAIT) >= 0) {
    }
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size); // reading it clears it
}

bool SendRequest(IcmpHandle handle, std::uint32_t address,
                 const std::vector<unsigned char>& request) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    ssize_t sent;
    do {
        sent = sendto(handle.fd, request.data(), request.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(request.size());
}

} // namespace

IcmpHandle IcmpCreateFile() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        int on = 1;
        // IP_RECVERR asks the kernel to queue ICMP error reports with their details on the error
        // queue that ReadDatagramError reads. Its result is not checked.
        setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        return {fd, false};
    }
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    // The error is recorded only when the raw socket also fails, so IcmpNotPermitted tests the raw
    // socket's errno.
    return {fd, true, fd < 0 ? errno : 0};
}

bool IcmpNotPermitted(const IcmpHandle& handle) {
    return handle.fd < 0 && (handle.error == EPERM || handle.error == EACCES);
}

void IcmpCloseHandle(IcmpHandle handle) {
    if (handle.fd >= 0)
        close(handle.fd);
}

int IcmpSendEcho(IcmpHandle handle, std::uint32_t address, std::string_view payload,
                 IcmpEchoReply& reply, int timeoutMilliseconds) {
    // Only the low 16 bits of the process id. A datagram socket's kernel puts its own identifier
    // in, while a raw socket's replies are matched against this one.
    auto identifier = static_cast<std::uint16_t>(getpid());
    std::uint16_t sequence = ++gSequence;
    // Taken before the stale reports are dropped and the request is sent, so the time-out and the
    // round trip both count from here.
    auto start = Clock::now();
    // The sequence has already advanced even when there is no socket.
    if (handle.fd < 0)
        return 0;
    if (!handle.raw)
        DropLateErrorReports(handle.fd);
    if (!SendRequest(handle, address, EchoRequest(identifier, sequence, payload)))
        return 0;
    auto deadline = start + std::chrono::milliseconds(timeoutMilliseconds);
    for (auto now = start; now < deadline; now = Clock::now()) {
        // Rounded up so that 0.4 ms left still polls for 1 ms rather than 0, which would spin.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd wait{handle.fd, POLLIN, 0};
        // A time-out (0) or a failure (-1, as on EINTR) goes back to the loop condition, which
        // ends once the deadline has passed. So does a packet that did not answer the request.
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        if (ReadAnswer(handle, wait.revents, address, identifier, sequence, reply)) {
            // Whole milliseconds, truncated.
            reply.RoundTripTime = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                    .count());
            return 1;
        }
    }
    return 0;
}

std::uint32_t IcmpStatusOf(std::uint8_t type, std::uint8_t code) {
    switch (type) {
    case kEchoReply:
        return IcmpSuccess;
    case kDestUnreachable:
        // Codes 0 to 3 map in order onto net, host, protocol and port unreachable (11002 to
        // 11005), so code 3 gives 11005. Any higher code counts as host unreachable.
        return code <= 3 ? IcmpDestNetUnreachable + code : IcmpDestHostUnreachable;
    case kSourceQuench:
        return IcmpSourceQuench;
    case kTimeExceeded:
        // Code 0 is expiry in transit. Any other code is taken as expiry in reassembly.
        return code == 0 ? IcmpTtlExpiredTransit : IcmpTtlExpiredReassembly;
    case kParameterProblem:
        return IcmpParameterProblem;
    default:
        return IcmpGeneralFailure;
    }
}

bool ReadRawIcmpAnswer(std::span<const unsigned char> packet, std::uint32_t address,
                       std::uint16_t identifier, std::uint16_t sequence, IcmpEchoReply& reply) {
    auto message = IcmpMessageOf(packet);
    if (message.empty())
        return false;
    // The source address sits at offset 12 of the outer IP header.
    std::uint32_t from = ReadAddress(packet.data() + 12);
    // The type check drops our own echo request, which a raw socket also receives when pinging the
    // loopback.
    if (from == address && IsRequestOrReply(message, kEchoReply, identifier, sequence)) {
        StoreEchoReply(message, from, reply);
        return true;
    }
    // An error report's body, after its own 8-byte header, holds the original IP header and 8
    // bytes, hence the subspan.
    if (IsErrorReport(message[0]) &&
        IsAboutOurRequest(message.subspan(kIcmpHeaderSize), address, identifier, sequence)) {
        // from is the sender of the report, such as a router on the way, not necessarily the
        // pinged address.
        StoreErrorReport(message[0], message[1], from, reply);
        return true;
    }
    return false;
}

} // namespace platform
