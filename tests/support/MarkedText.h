// Settings texts as Notepad saves them, with a byte-order mark first: the fixtures of the tests
// of files saved that way, written out byte by byte here rather than by the store's own encoder.
#pragma once

#include <string>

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
