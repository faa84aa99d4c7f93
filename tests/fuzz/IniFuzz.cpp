// The INI reader and writer on any file text and any names and values: nothing crashes, what is
// written reads back the same, a refused write leaves the file alone, and a write changes no
// other value.
#include "platform/PrivateProfile.h"
#include "platform/Text.h"
#include "tests/fuzz/ProfileFuzz.h"

namespace {

const std::string kAbsent = "\n"; // no stored value can hold a line feed

std::string Get(const std::string& section, const std::string& key, const std::string& file) {
    return platform::GetPrivateProfileString(section, key, kAbsent, file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::string file = FuzzRoot().At("test.ini");
    std::string text = input.ConsumeRandomLengthString(4096);
    std::string section = input.ConsumeRandomLengthString(24);
    std::string key = input.ConsumeRandomLengthString(24);
    std::string otherSection = input.ConsumeRandomLengthString(24);
    std::string otherKey = input.ConsumeRandomLengthString(24);
    std::optional<std::string> value;
    if (input.ConsumeBool())
        value = input.ConsumeRandomLengthString(64);
    WriteFile(file, text);

    std::string other = Get(otherSection, otherKey, file);
    platform::GetPrivateProfileInt(otherSection, otherKey, 7, file);
    if (platform::WritePrivateProfileString(section, key, value, file) == 0) {
        Require(ReadFile(file) == text, "a refused write changed the file");
        return 0;
    }
    Require(Get(section, key, file) == value.value_or(kAbsent), "written value does not read back");
    bool same = platform::SameName(section, otherSection) && platform::SameName(key, otherKey);
    Require(same || Get(otherSection, otherKey, file) == other, "a write changed another value");
    return 0;
}
