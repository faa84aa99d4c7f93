/*
 * Reads one item's value from a command-line text. It finds the key followed by the separator,
 * then takes what comes after it: up to the closing quote when the value opens with one, otherwise
 * up to the next delimiter.
 */
#include "shared/CommandLine.h"

#include "platform/Text.h"
#include "shared/toolkit/CoreTools.h"

#include <algorithm>

namespace {

std::string Prefixed(const std::string& text, const std::string& delimiter) {
    return platform::BeginsWithName(text, delimiter) ? text : delimiter + text;
}

} // namespace

std::string ReadItemValue(const std::string& source, const std::string& key,
                          const std::string& separator, const std::string& delimiter,
                          bool prefixDelimiter) {
    bool prefix = prefixDelimiter && !delimiter.empty();
    std::string line = prefix ? Prefixed(source, delimiter) : source;
    // With delimiter "/", the text "/ab=1" and the key "b" become a search for "/b=", which does
    // not match inside "/ab=".
    std::string wanted = (prefix ? Prefixed(key, delimiter) : key) + separator;
    auto found =
        std::search(line.begin(), line.end(), wanted.begin(), wanted.end(), platform::SameLetter);
    if (found == line.end())
        return "";
    int position = static_cast<int>(found - line.begin()) + 1;
    CoreTools::ExtractToken(line, position, separator, position, true, true);
    if (position == 0)
        return "";
    int valueStart = position + static_cast<int>(separator.size());
    int unused = 0;
    if (static_cast<size_t>(valueStart) <= line.size() && line[valueStart - 1] == '"')
        return CoreTools::ExtractToken(line, valueStart + 1, "\"", unused, false, false);
    return CoreTools::ExtractToken(line, valueStart, delimiter, unused, true, true);
}
