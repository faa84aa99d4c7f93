#include "platform/SoundDevices.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

const char* const kMapperName = "default";
constexpr size_t kMaxNameBytes = 31;

struct Device {
    std::string name;
    std::string description;
};

std::string TakeHint(const void* hint, const char* id) {
    char* text = snd_device_name_get_hint(hint, id);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

bool Serves(const std::string& ioid, SoundDirection direction) {
    if (ioid.empty())
        return true;
    return ioid == (direction == SoundDirection::Playback ? "Output" : "Input");
}

std::vector<Device> ListDevices(SoundDirection direction) {
    std::vector<Device> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return devices;
    for (void** hint = hints; *hint; ++hint) {
        if (Serves(TakeHint(*hint, "IOID"), direction))
            devices.push_back({TakeHint(*hint, "NAME"), TakeHint(*hint, "DESC")});
    }
    snd_device_name_free_hint(hints);
    return devices;
}

// The description with its lines joined, cut to 31 bytes without splitting a UTF-8 character.
std::string DisplayName(const Device& device) {
    std::string name = device.description.empty() ? device.name : device.description;
    for (size_t at = name.find('\n'); at != std::string::npos; at = name.find('\n', at))
        name.replace(at, 1, ", ");
    if (name.size() <= kMaxNameBytes)
        return name;
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

std::vector<Device> NumberedDevices(SoundDirection direction) {
    auto devices = ListDevices(direction);
    std::erase_if(devices, [](const Device& d) { return d.name == kMapperName; });
    return devices;
}

} // namespace

unsigned SoundDeviceCount(SoundDirection direction) {
    return static_cast<unsigned>(NumberedDevices(direction).size());
}

std::optional<std::string> SoundDeviceName(SoundDirection direction, int identifier) {
    if (identifier == -1) {
        for (const auto& device : ListDevices(direction))
            if (device.name == kMapperName)
                return DisplayName(device);
        return std::nullopt;
    }
    auto devices = NumberedDevices(direction);
    if (identifier < 0 || static_cast<size_t>(identifier) >= devices.size())
        return std::nullopt;
    return DisplayName(devices[static_cast<size_t>(identifier)]);
}

} // namespace platform
