// Reading "key=value" items out of a line of items such as a command line.
#pragma once

#include <string>

// The value that follows key and separator in source, or "" when there is none. Keys are
// compared without regard to case. With prefixDelimiter (and a delimiter) the delimiter is put
// in front of source and key, so a key is found only at the start or right after a delimiter.
// A value that opens with a double quote runs to the next double quote (or the end), without
// the quotes; any other value runs to the next delimiter or the end.
std::string ReadItemValue(const std::string& source, const std::string& key,
                          const std::string& separator, const std::string& delimiter,
                          bool prefixDelimiter);
