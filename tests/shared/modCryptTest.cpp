#include "shared/modCrypt.h"

#include <gtest/gtest.h>

namespace {

TEST(Md5Hex, MatchesTheReferenceDigests) {
    struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {std::string(55, 'A'), "e38a93ffe074a99b3fed47dfbe37db21"}, // one block
        {std::string(56, 'A'), "a2f3e2024931bd470555002aa5ccc010"}, // the length needs a second
        {std::string(64, 'A'), "d289a97565bc2d27ac8b8545a5ddba45"},
        {"Password", "dc647eb65e6711e155375218212b3964"},
        {"password", "5f4dcc3b5aa765d61d8327deb882cf99"},
        {"caf\xc3\xa9", "07117fe4a1ebd544965dc19573183da2"}, // UTF-8 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text.size() << " characters";
}

} // namespace
