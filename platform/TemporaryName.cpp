/*
 * Builds a name by appending kTemporaryLetterCount letters to the prefix, each chosen from
 * kTemporaryLetters by one random byte.
 */
#include "platform/TemporaryName.h"

#include <random>
#include <sys/random.h>

namespace platform {

std::string TemporaryName(const std::string& prefix) {
    unsigned char random[kTemporaryLetterCount] = {};
    // When getrandom fails or returns fewer bytes, std::random_device refills all of them.
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        std::random_device device;
        for (unsigned char& c : random)
            c = static_cast<unsigned char>(device());
    }
    std::string name = prefix;
    for (unsigned char c : random)
        name += kTemporaryLetters[c % kTemporaryLetters.size()];
    return name;
}

} // namespace platform
