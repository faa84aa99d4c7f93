/*
 * Computes an MD5 digest. PaddedWords turns the text into whole 16-word blocks, and RunBlock folds
 * each block in order into a four-word state that starts from fixed values. WordToHex then prints
 * the four state words, each low byte first. Each call works on its own state and nothing is
 * shared between calls.
 */
#include "shared/modCrypt.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Word = std::uint32_t;
using State = std::array<Word, 4>;

// The auxiliary functions.
Word F(Word x, Word y, Word z) {
    // Takes y where x has a 1 bit and z where it has a 0 bit.
    return (x & y) | (~x & z);
}
Word G(Word x, Word y, Word z) {
    // Takes x where z has a 1 bit and y where it has a 0 bit.
    return (x & z) | (y & ~z);
}
Word H(Word x, Word y, Word z) {
    return x ^ y ^ z;
}
Word I(Word x, Word y, Word z) {
    return y ^ (x | ~z);
}

Word RotateLeft(Word value, int bits) {
    // Every shift amount comes from S and lies between 4 and 23, so neither shift here is by 0 or
    // 32.
    return (value << bits) | (value >> (32 - bits));
}

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s). Unsigned arithmetic wraps modulo 2^32.
template <Word (*Function)(Word, Word, Word)>
void Step(Word& a, Word b, Word c, Word d, Word x, int s, Word t) {
    a = b + RotateLeft(a + Function(b, c, d) + x + t, s);
}
const auto FF = Step<F>;
const auto GG = Step<G>;
const auto HH = Step<H>;
const auto II = Step<I>;

// The message bytes, one 1 bit, zeros to 448 bits modulo 512 and the 64-bit bit length, as
// little-endian words.
std::vector<Word> PaddedWords(const std::string& text) {
    // Copied into unsigned bytes so that bytes of 0x80 and above do not sign-extend when shifted
    // into words below.
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // Taken before any padding is added; a 3-byte text gives 24.
    std::uint64_t bitLength = static_cast<std::uint64_t>(bytes.size()) * 8;
    bytes.push_back(0x80);
    // Example: a 3-byte text has 4 bytes after the 0x80 and is padded to 56, then 64 with the
    // length, which is one block. A 56-byte text reaches 57 bytes, pads to 120 and ends at 128
    // bytes, which is two blocks.
    while (bytes.size() % 64 != 56)
        bytes.push_back(0);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<unsigned char>(bitLength >> (8 * i)));
    std::vector<Word> words(bytes.size() / 4);
    // Little-endian: the bytes 'a', 'b', 'c', 0x80 become 0x80636261.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = bytes[4 * i] | Word{bytes[4 * i + 1]} << 8 | Word{bytes[4 * i + 2]} << 16 |
                   Word{bytes[4 * i + 3]} << 24;
    return words;
}

void RunBlock(State& state, const Word* x) {
    // One additive constant per step, used in order as T[i].
    static constexpr Word T[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    // Shift amounts per round, repeating over each group of four steps.
    static constexpr int S[4][4] = {
        {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    Word a = state[0], b = state[1], c = state[2], d = state[3];
    // Each pass runs four steps and passes the roles of a, b, c and d along one place, so the 16
    // passes make 64 steps.
    for (int i = 0; i < 64; i += 4) {
        int round = i / 16;
        auto step = round == 0 ? FF : round == 1 ? GG : round == 2 ? HH : II;
        // Passing the overall step number i works because 16 times any stride is a multiple of 16.
        // Example: step 17 in round 1 gives (1 + 85) % 16 = 6, and step 33 in round 2 gives (5 +
        // 99) % 16 = 8.
        auto index = [round](int k) {
            static constexpr int start[4] = {0, 1, 5, 0};
            static constexpr int stride[4] = {1, 5, 3, 7};
            return (start[round] + stride[round] * k) % 16;
        };
        step(a, b, c, d, x[index(i)], S[round][0], T[i]);
        step(d, a, b, c, x[index(i + 1)], S[round][1], T[i + 1]);
        step(c, d, a, b, x[index(i + 2)], S[round][2], T[i + 2]);
        step(b, c, d, a, x[index(i + 3)], S[round][3], T[i + 3]);
    }
    // Adds the block's result to the state it started from, so each block builds on the one
    // before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// A state word as 8 hexadecimal digits, low byte first.
std::string WordToHex(Word word) {
    static const char* const kDigits = "0123456789abcdef";
    std::string hex;
    // Example: 0x01234567 prints as "67452301".
    for (int i = 0; i < 4; ++i) {
        unsigned byte = (word >> (8 * i)) & 0xff;
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

} // namespace

std::string Md5Hex(const std::string& text) {
    State state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    auto words = PaddedWords(text);
    // The padded words always fill whole 16-word blocks, because the bytes come to a multiple of
    // 64.
    for (size_t block = 0; block < words.size(); block += 16)
        RunBlock(state, &words[block]);
    return WordToHex(state[0]) + WordToHex(state[1]) + WordToHex(state[2]) + WordToHex(state[3]);
}
