/*
 * Converts between bytes and lower-case hexadecimal text. FromHex decodes pairs through
 * HexDigitValue and gives "" on odd length or any non-digit, so an empty result also stands for
 * empty input.
 */
#include "platform/HexText.h"

namespace platform {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string ToHex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // High nibble first: byte 0xA7 gives 'a' then '7'.
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0F];
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0)
        return "";
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigitValue(hex[i]);
        int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return "";
        // The pair "a7" gives high 10 and low 7, and 10 << 4 | 7 = 167.
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace platform
