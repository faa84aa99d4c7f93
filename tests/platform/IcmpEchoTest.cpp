// What a raw ICMP socket hands over is sorted out by ReadRawIcmpAnswer.
#include "platform/IcmpEcho.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The addresses are kept in network byte order, so Put copies them into the header in wire order.
const std::uint32_t kTarget = htonl(0x0A000005); // the address pinged
const std::uint32_t kRouter = htonl(0x0A000001); // a router reporting on it
const std::uint32_t kMe = htonl(0x0A000063);
// The cases change one of these, or the address, at a time, to show that every one of them must
// match.
constexpr std::uint16_t kId = 0x1234;
constexpr std::uint16_t kSequence = 7;

void Put(Bytes& bytes, size_t at, std::uint32_t address) {
    std::memcpy(bytes.data() + at, &address, sizeof address);
}

// A 20-byte IPv4 header: 0x45 means version 4 with five 4-byte header words. The source sits at
// offset 12 and the destination at 16; the other fields stay zero.
Bytes IpPacket(std::uint32_t from, std::uint32_t to, const Bytes& icmp) {
    Bytes packet(20);
    packet[0] = 0x45;
    Put(packet, 12, from);
    Put(packet, 16, to);
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    return packet;
}

// An 8-byte ICMP header with its checksum left at zero, and the id and sequence stored high byte
// first, as on the wire.
Bytes Icmp(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t sequence,
           const Bytes& rest = {}) {
    Bytes message{type,
                  code,
                  0,
                  0,
                  static_cast<unsigned char>(id >> 8),
                  static_cast<unsigned char>(id),
                  static_cast<unsigned char>(sequence >> 8),
                  static_cast<unsigned char>(sequence)};
    message.insert(message.end(), rest.begin(), rest.end());
    return message;
}

// An error report about a request: the request's IP header and first 8 bytes follow its header.
Bytes Report(std::uint8_t type, std::uint8_t code, std::uint16_t id) {
    // The outer report carries id and sequence 0, so only the quoted echo request (type 8) can tie
    // it to kId.
    return IpPacket(kRouter, kMe,
                    Icmp(type, code, 0, 0, IpPacket(kMe, kTarget, Icmp(8, 0, id, kSequence))));
}

TEST(IcmpEcho, TakesOnlyTheAnswerToItsOwnRequest) {
    struct Case {
        const char* what;
        Bytes packet;
        bool taken;
        std::uint32_t status;
    };
    Bytes payload{'h', 'i'};
    // The request's own type 8 and a reply from kRouter are passed over even with a matching id
    // and sequence. A 24-byte packet cannot hold 20 header bytes plus 8 ICMP bytes. 0x41 gives a
    // header of one word, below the 20-byte minimum.
    for (const Case& c : {
             Case{"echo reply", IpPacket(kTarget, kMe, Icmp(0, 0, kId, kSequence, payload)), true,
                  platform::IcmpSuccess},
             Case{"own request on loopback", IpPacket(kMe, kTarget, Icmp(8, 0, kId, kSequence)),
                  false, 0},
             Case{"another program's reply", IpPacket(kTarget, kMe, Icmp(0, 0, 99, kSequence)),
                  false, 0},
             Case{"an earlier reply", IpPacket(kTarget, kMe, Icmp(0, 0, kId, kSequence - 1)), false,
                  0},
             Case{"reply from elsewhere", IpPacket(kRouter, kMe, Icmp(0, 0, kId, kSequence)), false,
                  0},
             Case{"host unreachable", Report(3, 1, kId), true, platform::IcmpDestHostUnreachable},
             Case{"time exceeded", Report(11, 0, kId), true, platform::IcmpTtlExpiredTransit},
             Case{"report on another request", Report(3, 1, 99), false, 0},
             Case{"short packet", Bytes(24, 0x45), false, 0},
             Case{"bad header length", Bytes{0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                  false, 0},
         }) {
        // Status starts at 777, so a packet that is passed over is seen to leave the reply
        // untouched.
        platform::IcmpEchoReply reply;
        reply.Status = 777;
        EXPECT_EQ(platform::ReadRawIcmpAnswer(c.packet, kTarget, kId, kSequence, reply), c.taken)
            << c.what;
        EXPECT_EQ(reply.Status, c.taken ? c.status : 777u) << c.what;
    }
}

// An unmatched error type, such as 5, falls back to a general failure. Type 3 code 13 is mapped to
// host unreachable.
TEST(IcmpEcho, MapsErrorReportsToStatuses) {
    EXPECT_EQ(platform::IcmpStatusOf(3, 0), platform::IcmpDestNetUnreachable);
    EXPECT_EQ(platform::IcmpStatusOf(3, 3), platform::IcmpDestPortUnreachable);
    EXPECT_EQ(platform::IcmpStatusOf(3, 13), platform::IcmpDestHostUnreachable);
    EXPECT_EQ(platform::IcmpStatusOf(11, 1), platform::IcmpTtlExpiredReassembly);
    EXPECT_EQ(platform::IcmpStatusOf(12, 0), platform::IcmpParameterProblem);
    EXPECT_EQ(platform::IcmpStatusOf(5, 0), platform::IcmpGeneralFailure);
}

} // namespace
