// The success reply that a runner sends to the main program over TCP: "SUCCESS", byte 23, the
// test type in decimal, byte 23, "1" (primary) or "0" (alternate). Formed by the runner, read by
// the main program's listener.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a reply says. The type is the number its field begins with, so that it can be compared
// with a test's type exactly as sent ("1.0" is type 1, "1.5" no type at all).
struct TesterReply {
    double TestType = 0;
    bool IsPrimary = false;
};

// The reply of a test of the type in the sequence (eleven bytes for a type of one digit).
std::string ReplyMessage(std::int32_t testType, bool isPrimary);

// Reads one whole message: at least three fields apart by byte 23, the first exactly "SUCCESS";
// the type and the sequence are the numbers the next two fields begin with (primary only when
// that number is 1); further fields are ignored. Nothing for any other message.
std::optional<TesterReply> ParseReplyMessage(std::string_view message);
