#include "runner/modPing.h"

#include "tests/support/MessageBoxRecorder.h"

#include <arpa/inet.h>
#include <chrono>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

TEST(modPing, PingsTheLoopbackAddress) {
    ICMP_ECHO_REPLY reply;
    EXPECT_EQ(PingAddress("127.0.0.1", reply, true), 0);
    EXPECT_EQ(reply.Status, 0u);
    EXPECT_EQ(reply.Address, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(std::string(reply.Data, reply.DataSize), "Ping me baby, ping me");
}

// A name that cannot be resolved (an empty label fails without asking any resolver) or an empty
// text gives -1 at once: no echo is sent, and the record stays as it was.
TEST(modPing, GivesMinusOneWithoutAnEchoForAnUnresolvedName) {
    for (const char* address : {"a..b", ""}) {
        ICMP_ECHO_REPLY reply;
        reply.Status = 12345;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PingAddress(address, reply, true), -1) << address;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
        EXPECT_EQ(reply.Status, 12345u);
    }
}

TEST(modPing, ResolvesADottedAddressToItself) {
    std::vector<std::string> addresses{"left", "over"};
    EXPECT_TRUE(ResolveHostAddresses("127.0.0.1", addresses, true));
    EXPECT_THAT(addresses, ElementsAre("", "127.0.0.1"));
    EXPECT_FALSE(ResolveHostAddresses("a..b", addresses, false));
    EXPECT_THAT(addresses, ElementsAre(""));
}

TEST(modPing, SplitsVersionWordsIntoBytes) {
    EXPECT_EQ(LowByteOf(0x0101), 1);
    EXPECT_EQ(HighByteOf(0x0101), 1);
    EXPECT_EQ(LowByteOf(0x1234ABCD), 0xCD);
    EXPECT_EQ(HighByteOf(0x0A02), 0x0A);
    EXPECT_EQ(HighByteOf(-256), 0xFF); // -1 after the division, then the low eight bits
    EXPECT_EQ(LowByteOf(-1), 0xFF);
}

// Start-ups and clean-ups pair up; a clean-up without a start-up left to end says so.
TEST(modPing, ReportsACleanupWithoutAStartup) {
    MessageBoxRecorder boxes;
    EXPECT_TRUE(StartWinsock());
    EXPECT_TRUE(StartWinsock());
    StopWinsock();
    StopWinsock();
    EXPECT_TRUE(boxes.shown.empty());
    StopWinsock();
    EXPECT_THAT(boxes.Texts(), ElementsAre("Windows Sockets error occurred in Cleanup."));
    for (const auto& box : boxes.shown)
        EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation);
}

} // namespace
