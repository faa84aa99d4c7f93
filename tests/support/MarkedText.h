// Settings texts as Notepad saves them, with a byte-order mark first: the fixtures of the tests
// of files saved that way, written out byte by byte here rather than by the store's own encoder.
#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

enum class Mark { Utf8, Utf16Le, Utf16Be };

struct MarkCase {
    const char* name;
    Mark mark;
};

inline constexpr MarkCase kMarks[] = {
    {"UTF-8", Mark::Utf8},
    {"UTF-16LE", Mark::Utf16Le},
    {"UTF-16BE", Mark::Utf16Be},
};

// The ASCII text as the bytes of a file with the mark.
inline std::string Marked(Mark mark, const std::string& ascii) {
    if (mark == Mark::Utf8)
        return "\xEF\xBB\xBF" + ascii;
    bool bigEndian = mark == Mark::Utf16Be;
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

// One write to a file saved with a mark, and the text that it leaves there.
struct MarkedWrite {
    const char* name;
    const char* section; // the sub-key, for a registry hive
    const char* key;
    std::optional<std::string> value; // nothing removes the key
    std::string expected;
};

// Runs each case on the fixture saved with each mark: write(case) makes the case's change and
// checks what it reads; the file must then hold the case's expected text with the same mark.
template <typename Write>
void CheckWritesWithEachMark(const std::string& file, const std::string& fixture,
                             const std::vector<MarkedWrite>& cases, Write write) {
    for (const auto& mark : kMarks)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mark.name) + ", " + c.name);
            WriteFile(file, Marked(mark.mark, fixture));
            write(c);
            EXPECT_EQ(ReadFile(file), Marked(mark.mark, c.expected));
        }
}
