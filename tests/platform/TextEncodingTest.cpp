// The byte-order marks and the UTF-16 conversion of the settings files, on the edge cases of
// both directions.
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

using platform::DecodeText;
using platform::EncodeText;
using platform::TextEncoding;

namespace {

// Each case gives the input bytes, the encoding that its leading mark selects, the decoded text,
// and whether the bytes decoded without loss.
TEST(TextEncoding, DecodesByTheMark) {
    struct {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::string text;
        bool whole;
    } cases[] = {
        {"no mark", "[S]\xEF\xBB\xBF", TextEncoding::Plain, "[S]\xEF\xBB\xBF", true},
        {"UTF-8 mark", "\xEF\xBB\xBF[S]", TextEncoding::Utf8Mark, "[S]", true},
        {"UTF-16LE mark alone", "\xFF\xFE", TextEncoding::Utf16Le, "", true},
        {"surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE\xFC\x00", 8),
         TextEncoding::Utf16Le, "\U0001F600\u00fc", true},
        {"NUL character", std::string("\xFE\xFF\x00\x00\x00\x41", 6), TextEncoding::Utf16Be,
         std::string("\0A", 2), true},
        {"lone high surrogate at the end", std::string("\xFF\xFE\x41\x00\x00\xD8", 6),
         TextEncoding::Utf16Le, "A\uFFFD", false},
        {"high surrogate before a letter", std::string("\xFE\xFF\xD8\x00\x00\x41", 6),
         TextEncoding::Utf16Be, "\uFFFDA", false},
        {"lone low surrogate", std::string("\xFE\xFF\xDC\x00", 4), TextEncoding::Utf16Be, "\uFFFD",
         false},
        {"odd last byte", std::string("\xFE\xFF\x00\x41\x42", 5), TextEncoding::Utf16Be, "A\uFFFD",
         false},
    };
    for (const auto& c : cases) {
        auto decoded = DecodeText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(decoded.whole, c.whole) << c.name;
        EXPECT_EQ(decoded.text, c.text) << c.name;
    }
}

// Encoding with the plain encoding or the UTF-8 mark passes any bytes through, but a UTF-16
// encoding gives no result unless the text is well-formed UTF-8.
TEST(TextEncoding, EncodesWithTheMarkOnlyWhatReadsBack) {
    struct {
        const char* name;
        const char* text;
        TextEncoding encoding;
        std::optional<std::string> bytes;
    } cases[] = {
        {"plain", "\xFF x", TextEncoding::Plain, "\xFF x"},
        {"UTF-8 mark keeps any byte", "\xFF x", TextEncoding::Utf8Mark, "\xEF\xBB\xBF\xFF x"},
        {"two-byte character", "\u07FF", TextEncoding::Utf16Le, "\xFF\xFE\xFF\x07"},
        {"three-byte character", "\uFFFF", TextEncoding::Utf16Be, "\xFE\xFF\xFF\xFF"},
        {"last character", "\U0010FFFF", TextEncoding::Utf16Be, "\xFE\xFF\xDB\xFF\xDF\xFF"},
        {"lone continuation byte", "\x80", TextEncoding::Utf16Le, std::nullopt},
        {"overlong two bytes", "\xC0\x80", TextEncoding::Utf16Le, std::nullopt},
        {"overlong three bytes", "\xE0\x80\x80", TextEncoding::Utf16Le, std::nullopt},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", TextEncoding::Utf16Le, std::nullopt},
        {"surrogate", "\xED\xA0\x80", TextEncoding::Utf16Le, std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::Utf16Le, std::nullopt},
        {"lead byte beyond F4", "\xF5\x80\x80\x80", TextEncoding::Utf16Le, std::nullopt},
        {"cut short", "\xF0\x9F\x98", TextEncoding::Utf16Le, std::nullopt},
        {"continuation missing", "\xC3x", TextEncoding::Utf16Le, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeText(c.text, c.encoding), c.bytes) << c.name;
        // Every encoding that succeeds must decode back to the exact input text, so writing a file
        // and reading it again is lossless.
        if (c.bytes) {
            EXPECT_EQ(DecodeText(*c.bytes).text, c.text) << c.name;
        }
    }
}

} // namespace
