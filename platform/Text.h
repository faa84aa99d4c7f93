// Small text helpers shared by every part: ASCII letters compared without regard to case,
// lower-casing, blank trimming and visible control bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when the two characters are the same, ASCII letters compared without regard to case.
bool SameLetter(char a, char b);

// True when the two names are the same, ASCII letters compared without regard to case.
bool SameName(std::string_view a, std::string_view b);

// True when text begins with prefix, ASCII letters compared without regard to case.
bool BeginsWithName(std::string_view text, std::string_view prefix);

// The text with its ASCII letters in lower case.
std::string LowerCase(std::string_view text);

// The text without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view text);

// The text with each control byte (codes 0 to 31 and 127) written visibly in caret notation, as
// "cat -v" does: NUL as "^@", TAB as "^I", CR as "^M", ESC as "^[", DEL as "^?".
std::string VisibleControls(std::string_view text);

// The number that the text begins with (blanks and tabs skipped; a sign, decimals and an
// exponent are read), 0 when it begins with none; infinite when too large for a double.
double LeadingNumber(std::string_view text);

} // namespace platform
