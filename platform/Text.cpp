/*
 * Lower is the one case rule that SameLetter, SameName, BeginsWithName and LowerCase share, so
 * every byte outside A to Z, UTF-8 included, is compared and copied unchanged.
 */
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace platform {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(std::string_view text, size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

} // namespace

bool SameLetter(char a, char b) {
    return Lower(a) == Lower(b);
}

bool SameName(std::string_view a, std::string_view b) {
    // The four-iterator std::equal also compares lengths, so "Ab" and "abc" differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter);
}

bool BeginsWithName(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than prefix compares short and fails.
    return SameName(text.substr(0, prefix.size()), prefix);
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string VisibleControls(std::string_view text) {
    std::string visible;
    visible.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            visible += '^';
            // XOR 64 flips bit 6: 9 (TAB) becomes 73 'I', 0 becomes '@' and 127 becomes '?'.
            visible += static_cast<char>(c ^ 64);
        } else {
            visible += c;
        }
    }
    return visible;
}

double LeadingNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    double sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    // A number must start with a digit, or a point and a digit: ".5" reads 0.5, but "." or "e5"
    // reads 0. The sign is handled above because from_chars takes none.
    if (!IsDigit(text, 0) && !(text.starts_with('.') && IsDigit(text, 1)))
        return 0;
    double value = 0;
    // from_chars stops at the first byte it cannot use, so "12abc" gives 12. An out-of-range
    // result, as for "1e999", leaves value unset, so infinity takes its place.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec ==
        std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    return sign * value;
}

} // namespace platform
