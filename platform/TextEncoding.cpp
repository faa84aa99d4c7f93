// Byte-order marks and the conversion between UTF-16 and UTF-8 for the settings files.
#include "platform/TextEncoding.h"

namespace platform {
namespace {

// MarkOf returns these same views, so encoding writes exactly the mark that DecodeText strips.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// U+FFFD, written in place of each UTF-16 unit that forms no character.
constexpr char32_t kReplacement = 0xFFFD;

std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8Mark:
        return kUtf8Mark;
    case TextEncoding::Utf16Le:
        return kUtf16LeMark;
    case TextEncoding::Utf16Be:
        return kUtf16BeMark;
    case TextEncoding::Plain:
        break;
    }
    return {};
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The UTF-16 unit at the byte offset; the caller makes sure that two bytes are there.
char32_t UnitAt(std::string_view bytes, size_t at, bool bigEndian) {
    auto first = static_cast<unsigned char>(bytes[at]);
    auto second = static_cast<unsigned char>(bytes[at + 1]);
    // For the bytes FF 00, little-endian gives 0x00FF and big-endian 0xFF00.
    return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
}

// One code point becomes 1 to 4 bytes by its range: U+00E9 gives C3 A9, U+20AC gives E2 82 AC,
// U+1F600 gives four bytes starting F0.
void AppendUtf8(std::string& text, char32_t c) {
    auto byte = [&](char32_t bits) { text += static_cast<char>(bits); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | c >> 6);
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | c >> 12);
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | c >> 18);
        byte(0x80 | (c >> 12 & 0x3F));
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

// 0x20AC is written AC 20 in little-endian order and 20 AC in big-endian.
void AppendUnit(std::string& bytes, char32_t unit, bool bigEndian) {
    char high = static_cast<char>(unit >> 8);
    char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
}

DecodedText DecodeUtf16(std::string_view bytes, TextEncoding encoding) {
    bool bigEndian = encoding == TextEncoding::Utf16Be;
    // whole starts false for an odd byte count, because the last byte then forms no unit.
    DecodedText decoded{{}, encoding, bytes.size() % 2 == 0};
    decoded.text.reserve(bytes.size());
    size_t at = 0;
    // Stops before a lone last byte, which becomes U+FFFD after the loop.
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t unit = UnitAt(bytes, at, bigEndian);
        // Read only when two more bytes exist; otherwise 0, which is no low surrogate, so a high
        // surrogate at the end is replaced.
        char32_t next = at + 3 < bytes.size() ? UnitAt(bytes, at + 2, bigEndian) : 0;
        if (IsHighSurrogate(unit) && IsLowSurrogate(next)) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step skips the
            // low unit.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            at += 2;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            unit = kReplacement;
            decoded.whole = false;
        }
        AppendUtf8(decoded.text, unit);
    }
    if (at < bytes.size())
        AppendUtf8(decoded.text, kReplacement);
    return decoded;
}

// How many continuation bytes follow the lead byte of a UTF-8 character; 0 for a byte that
// begins none (C0 and C1 begin only overlong forms, F5 and above only numbers beyond U+10FFFF).
size_t ContinuationBytes(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return 0;
}

// The character that begins at the offset, which moves past it; nothing for bytes that are no
// UTF-8 character, overlong forms and surrogates included.
std::optional<char32_t> NextCharacter(std::string_view text, size_t& at) {
    auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    size_t more = ContinuationBytes(lead);
    // A sequence cut off by the end of the text fails before anything past the text is read.
    if (more == 0 || at + more > text.size())
        return std::nullopt;
    // The lead keeps the bits below its length marker: mask 0x1F for two-byte leads, 0x0F for
    // three, 0x07 for four.
    char32_t c = lead & (0x3F >> more);
    for (; more > 0; --more) {
        auto byte = static_cast<unsigned char>(text[at++]);
        if ((byte & 0xC0) != 0x80)
            return std::nullopt;
        c = c << 6 | (byte & 0x3F);
    }
    // E0 and F0 leads can still spell smaller values, as E0 80 80 gives 0. An F4 lead can pass
    // U+10FFFF, as F4 90 80 80 gives 0x110000.
    bool overlong = (lead >= 0xE0 && c < 0x800) || (lead >= 0xF0 && c < 0x10000);
    if (overlong || IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF)
        return std::nullopt;
    return c;
}

std::optional<std::string> EncodeUtf16(std::string_view text, TextEncoding encoding) {
    bool bigEndian = encoding == TextEncoding::Utf16Be;
    // The mark comes first; any invalid UTF-8 then drops the whole result.
    std::string bytes(MarkOf(encoding));
    bytes.reserve(bytes.size() + 2 * text.size());
    for (size_t at = 0; at < text.size();) {
        auto c = NextCharacter(text, at);
        if (!c)
            return std::nullopt;
        if (*c >= 0x10000) {
            // 0x1F600 - 0x10000 = 0xF600 gives the high unit 0xD800 + 0x3D = 0xD83D and the low
            // unit 0xDC00 + 0x200 = 0xDE00.
            AppendUnit(bytes, 0xD800 + ((*c - 0x10000) >> 10), bigEndian);
            AppendUnit(bytes, 0xDC00 + ((*c - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUnit(bytes, *c, bigEndian);
        }
    }
    return bytes;
}

} // namespace

DecodedText DecodeText(std::string_view bytes) {
    // Only a UTF-16 mark leads to a conversion; the bytes after a UTF-8 mark, or a file without a
    // mark, are returned unchecked.
    if (bytes.starts_with(kUtf8Mark))
        return {std::string(bytes.substr(kUtf8Mark.size())), TextEncoding::Utf8Mark};
    if (bytes.starts_with(kUtf16LeMark))
        return DecodeUtf16(bytes.substr(kUtf16LeMark.size()), TextEncoding::Utf16Le);
    if (bytes.starts_with(kUtf16BeMark))
        return DecodeUtf16(bytes.substr(kUtf16BeMark.size()), TextEncoding::Utf16Be);
    return {std::string(bytes), TextEncoding::Plain};
}

std::optional<std::string> EncodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be)
        return EncodeUtf16(text, encoding);
    // Plain and Utf8Mark copy the text as it is, Plain with an empty mark, so they never fail.
    return std::string(MarkOf(encoding)) + std::string(text);
}

} // namespace platform
