// The reply parser on any bytes: nothing crashes, a message counts as a reply exactly when it
// has three fields apart by byte 23 and the first is "SUCCESS", and every reply that a runner
// sends reads back as the test type and sequence it was sent for.
#include "shared/ReplyMessage.h"
#include "tests/fuzz/ProfileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    auto type = input.ConsumeIntegral<std::int32_t>();
    bool primary = input.ConsumeBool();
    auto sent = ParseReplyMessage(ReplyMessage(type, primary));
    Require(sent && sent->TestType == type && sent->IsPrimary == primary,
            "a runner's reply does not read back");

    std::string message = input.ConsumeRemainingBytesAsString();
    const std::string word = std::string("SUCCESS") + char(23);
    bool isReply =
        message.starts_with(word) && message.find(char(23), word.size()) != std::string::npos;
    Require(ParseReplyMessage(message).has_value() == isReply, "a message is misread");
    return 0;
}
