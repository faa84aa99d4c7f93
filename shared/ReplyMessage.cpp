#include "shared/ReplyMessage.h"

#include "platform/Text.h"

namespace {

constexpr char kFieldSeparator = 23;
constexpr std::string_view kSuccessWord = "SUCCESS";

// The field that begins at from, up to the next separator or the end; from moves past the
// separator (to npos when the field was the last one).
std::string_view NextField(std::string_view message, size_t& from) {
    size_t end = message.find(kFieldSeparator, from);
    std::string_view field = message.substr(from, end == std::string_view::npos ? end : end - from);
    from = end == std::string_view::npos ? end : end + 1;
    return field;
}

} // namespace

std::string ReplyMessage(std::int32_t testType, bool isPrimary) {
    return std::string(kSuccessWord) + kFieldSeparator + std::to_string(testType) +
           kFieldSeparator + (isPrimary ? "1" : "0");
}

std::optional<TesterReply> ParseReplyMessage(std::string_view message) {
    size_t from = 0;
    std::string_view word = NextField(message, from);
    if (from == std::string_view::npos || word != kSuccessWord)
        return std::nullopt;
    std::string_view type = NextField(message, from);
    if (from == std::string_view::npos)
        return std::nullopt;
    std::string_view sequence = NextField(message, from);
    return TesterReply{platform::LeadingNumber(type), platform::LeadingNumber(sequence) == 1};
}
