#include "platform/SoundDevices.h"

#include "platform/AlsaLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {
namespace {

const char* const kMapperName = "default";
constexpr size_t kMaxNameBytes = 31;

struct Device {
    std::string name;
    std::string description; // the lines that fit the direction, joined by ", "
};

// A piece of a description and the direction that it names, if any.
struct Piece {
    std::string text;
    std::optional<SoundDirection> direction;
};

std::string TakeHint(const AlsaLibrary& alsa, const void* hint, const char* id) {
    char* text = alsa.deviceNameGetHint(hint, id);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// ALSA names a direction before a line that it builds for one ("Capture: ", "Output: "), and
// configuration files after a piece of a description ("(playback)", "(capture)").
Piece Marked(const std::string& text) {
    struct Marker {
        const char* text;
        bool before;
        SoundDirection direction;
    };
    static const Marker kMarkers[] = {{"Capture: ", true, SoundDirection::Capture},
                                      {"Output: ", true, SoundDirection::Playback},
                                      {"(capture)", false, SoundDirection::Capture},
                                      {"(playback)", false, SoundDirection::Playback}};
    for (const Marker& marker : kMarkers) {
        if (marker.before && text.starts_with(marker.text))
            return {text.substr(std::string_view(marker.text).size()), marker.direction};
        if (!marker.before && text.ends_with(marker.text))
            return {text, marker.direction};
    }
    return {text, std::nullopt};
}

// The line's pieces: the parts between " or " when each names a direction, else the line.
std::vector<Piece> PiecesOf(const std::string& line) {
    std::vector<Piece> pieces;
    size_t start = 0;
    for (size_t end; (end = line.find(" or ", start)) != std::string::npos; start = end + 4)
        pieces.push_back(Marked(line.substr(start, end - start)));
    pieces.push_back(Marked(line.substr(start)));
    bool allMarked = std::all_of(pieces.begin(), pieces.end(),
                                 [](const Piece& piece) { return piece.direction.has_value(); });
    return allMarked ? pieces : std::vector<Piece>{Marked(line)};
}

// The description's pieces for the direction, joined by ", "; nothing when every piece names
// the other direction.
std::optional<std::string> DescriptionFor(const std::string& description,
                                          SoundDirection direction) {
    std::string kept;
    bool namesOther = false;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = description.find('\n', start);
        for (const Piece& piece : PiecesOf(description.substr(start, end - start))) {
            if (piece.direction && *piece.direction != direction)
                namesOther = true;
            else if (!piece.text.empty())
                kept += (kept.empty() ? "" : ", ") + piece.text;
        }
    }
    if (kept.empty() && namesOther)
        return std::nullopt;
    return kept;
}

bool Serves(const std::string& ioid, SoundDirection direction) {
    if (ioid.empty())
        return true;
    return ioid == (direction == SoundDirection::Playback ? "Output" : "Input");
}

// No library, no devices.
std::vector<Device> ListDevices(SoundDirection direction) {
    std::vector<Device> devices;
    const AlsaLibrary* alsa = LoadedAlsa();
    void** hints = nullptr;
    if (!alsa || alsa->deviceNameHint(-1, "pcm", &hints) < 0 || !hints)
        return devices;
    for (void** hint = hints; *hint; ++hint) {
        if (!Serves(TakeHint(*alsa, *hint, "IOID"), direction))
            continue;
        if (auto description = DescriptionFor(TakeHint(*alsa, *hint, "DESC"), direction))
            devices.push_back({TakeHint(*alsa, *hint, "NAME"), *description});
    }
    alsa->deviceNameFreeHint(hints);
    return devices;
}

// The description (or else the name), cut to 31 bytes without splitting a UTF-8 character.
std::string DisplayName(const Device& device) {
    std::string name = device.description.empty() ? device.name : device.description;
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

bool SoundSystemAvailable() {
    return LoadedAlsa() != nullptr;
}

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
