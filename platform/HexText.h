// Hexadecimal forms of bytes.
#pragma once

#include <string>

namespace platform {

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

// Two lower-case digits per byte.
std::string ToHex(const std::string& bytes);

// The bytes of a run of hexadecimal digits; "" when the text is not an even run of them.
std::string FromHex(const std::string& hex);

} // namespace platform
