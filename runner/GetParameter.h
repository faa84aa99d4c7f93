// Reading one named item out of the runner's command line.
#pragma once

#include <cstdint>
#include <string>

// The value of the item name in source ("" when it is not there): the text after name and sep,
// up to the next delim, or the text inside double quotes. A non-zero transform decodes the
// value; prefixDelim -1 (True) puts delim in front of source and name, so that a name is found
// only at the start of source or right after a delim (any other value leaves them alone).
std::string GetParameter(const std::string& source, const std::string& name, const std::string& sep,
                         std::int16_t transform, const std::string& delim,
                         std::int16_t prefixDelim);
