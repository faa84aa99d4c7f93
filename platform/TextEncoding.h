// The encodings that a settings file may be saved in, told apart by the byte-order mark at its
// start, and the conversion between a file's bytes and the text that the store reads and edits:
// the bytes after a UTF-8 mark as they are, a UTF-16 file as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class TextEncoding {
    Plain,    // no mark: the bytes are the text
    Utf8Mark, // EF BB BF, then the text
    Utf16Le,  // FF FE, then UTF-16 little-endian
    Utf16Be,  // FE FF, then UTF-16 big-endian
};

struct DecodedText {
    std::string text;
    TextEncoding encoding = TextEncoding::Plain;
    // False when some bytes were no UTF-16 character (a lone surrogate, an odd last byte): each
    // reads as U+FFFD, so encoding the text again would not give the file's bytes back.
    bool whole = true;
};

// The text of a file's bytes and the encoding that its mark names.
DecodedText DecodeText(std::string_view bytes);

// The text as the bytes of a file in that encoding, its mark first; nothing when the encoding
// cannot carry the text (UTF-16 carries only valid UTF-8).
std::optional<std::string> EncodeText(std::string_view text, TextEncoding encoding);

} // namespace platform
