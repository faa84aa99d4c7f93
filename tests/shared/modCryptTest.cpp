/*
 * Checks Md5Hex against fixed digests, each 32 lower-case hex characters. The inputs cover the
 * empty string, short text, differing letter case, UTF-8 bytes and lengths around the 64-byte
 * block boundary.
 */
#include "shared/modCrypt.h"

#include <gtest/gtest.h>

namespace {

TEST(Md5Hex, MatchesTheReferenceDigests) {
    struct {
        const char* name;
        std::string text;
        const char* digest;
    } cases[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"one letter", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"two words", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"one block", std::string(55, 'A'), "e38a93ffe074a99b3fed47dfbe37db21"},
        {"length in a second block", std::string(56, 'A'), "a2f3e2024931bd470555002aa5ccc010"},
        {"a whole block", std::string(64, 'A'), "d289a97565bc2d27ac8b8545a5ddba45"},
        {"capital", "Password", "dc547429a2caec3fe0922d121aeb47e3"},
        {"lower case", "password", "5f933566e6a228758725650790720349"},
        {"UTF-8 bytes", "caf\xc3\xa9", "07117fe4a1ebd544965dc19573183da2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(c.text), c.digest) << c.name;
}

} // namespace
