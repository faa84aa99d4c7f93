// The registry hive reader and writer on any hive text and any keys, names and values: nothing
// crashes, what is written reads back the same, a refused write leaves the hive alone, and a
// write changes no other value.
#include "platform/Locations.h"
#include "platform/RegistryHive.h"
#include "platform/Text.h"
#include "tests/fuzz/ProfileFuzz.h"

namespace {

using platform::RegistryValue;

bool Same(const std::optional<RegistryValue>& a, const std::optional<RegistryValue>& b) {
    if (!a || !b)
        return !a && !b;
    return a->isNumber == b->isNumber &&
           (a->isNumber ? a->number == b->number : a->text == b->text);
}

// Key names as the hive compares them: without regard to case, trailing "\" left out.
bool SameKey(std::string a, std::string b) {
    while (a.ends_with('\\'))
        a.pop_back();
    while (b.ends_with('\\'))
        b.pop_back();
    return platform::SameName(a, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    FuzzRoot();
    std::string hive = platform::LocalMachineHivePath();
    std::string text = input.ConsumeRandomLengthString(4096);
    std::string subKey = input.ConsumeRandomLengthString(24);
    std::string name = input.ConsumeRandomLengthString(24);
    std::string otherKey = input.ConsumeRandomLengthString(24);
    std::string otherName = input.ConsumeRandomLengthString(24);
    std::optional<RegistryValue> value;
    if (input.ConsumeBool()) {
        value.emplace();
        value->isNumber = input.ConsumeBool();
        if (value->isNumber)
            value->number = input.ConsumeIntegral<std::uint32_t>();
        else
            value->text = input.ConsumeRandomLengthString(64);
    }
    WriteFile(hive, text);

    auto root = platform::HKEY_LOCAL_MACHINE;
    auto other = platform::ReadRegistryValue(root, otherKey, otherName);
    if (!platform::WriteRegistryValue(root, subKey, name, value)) {
        Require(ReadFile(hive) == text, "a refused write changed the hive");
        return 0;
    }
    Require(Same(platform::ReadRegistryValue(root, subKey, name), value),
            "written value does not read back");
    bool same = SameKey(subKey, otherKey) && platform::SameName(name, otherName);
    Require(same || Same(platform::ReadRegistryValue(root, otherKey, otherName), other),
            "a write changed another value");
    return 0;
}
