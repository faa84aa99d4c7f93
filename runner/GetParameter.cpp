/*
 * Wraps ReadItemValue, turning the integer flags into a boolean and an optional decoding step.
 */
#include "runner/GetParameter.h"

#include "shared/CommandLine.h"
#include "shared/toolkit/CoreTools.h"

namespace {

constexpr std::int16_t kTrue = -1;

} // namespace

std::string GetParameter(const std::string& source, const std::string& name, const std::string& sep,
                         std::int16_t transform, const std::string& delim,
                         std::int16_t prefixDelim) {
    // Only -1 puts delim in front; 1 or any other value does not.
    std::string value = ReadItemValue(source, name, sep, delim, prefixDelim == kTrue);
    // Any non-zero transform decodes, not only -1.
    return transform != 0 ? CoreTools::DecodeArgValueEx(value) : value;
}
