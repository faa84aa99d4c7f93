// The network-address test: resolve a host to IPv4 addresses and ping the first of them.
#pragma once

#include "platform/IcmpEcho.h"

#include <cstdint>
#include <string>
#include <vector>

// The record that receives an echo's answer; only its Status is read.
using ICMP_ECHO_REPLY = platform::IcmpEchoReply;

// 0 when the address answered one echo; -1 when it did not resolve, has no usable address, no
// ICMP socket could be opened or no answer came back in time; any other value is the status of
// the error report that came back. initSockets starts and cleans up the sockets around it.
std::int32_t PingAddress(const std::string& address, ICMP_ECHO_REPLY& reply, bool initSockets);

// Opens the ICMP socket that every later PingAddress of this process uses, while the process may
// still hold the capability that a raw socket needs; it stays open until ClosePingSocket. Where
// none can be opened, each PingAddress tries again on a socket of its own. True when it holds one.
bool OpenPingSocket();

// Closes the socket that OpenPingSocket opened, if any, and only then opens the process to its
// user's other processes: no other process of the user may take a raw socket from it.
void ClosePingSocket();

// True when the last PingAddress of this process could not ping because the user may open no
// ICMP socket (see platform::IcmpNotPermitted).
bool PingNotPermitted();

// Resolves host to its IPv4 addresses: addresses becomes an empty element 0 followed by the
// dotted addresses in the resolver's order. False when host does not resolve.
bool ResolveHostAddresses(const std::string& host, std::vector<std::string>& addresses,
                          bool initSockets);

// True when the sockets are usable (at least version 1.1 and one socket).
bool StartWinsock();
// Ends a start-up; shows a message box when there was none to end.
void StopWinsock();

std::uint8_t HighByteOf(std::int16_t value);
std::uint8_t LowByteOf(std::int32_t value);
