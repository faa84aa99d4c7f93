// MD5 (RFC 1321) of a text's UTF-8 bytes, as 32 lower-case hexadecimal digits. The settings
// password is stored only as this digest.
#pragma once

#include <string>

std::string Md5Hex(const std::string& text);
