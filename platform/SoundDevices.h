// Sound devices over ALSA. Playback devices stand in for wave-out devices and capture devices
// for wave-in devices; identifier -1 is the mapper, ALSA's default device. A device is listed
// for the directions that its hints allow, under the lines of its description that fit the
// direction. The list is read anew on every call, so devices added to the ALSA configuration
// are seen at once. ALSA's library is loaded on the first call; without it there are no devices.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class SoundDirection { Playback, Capture };

// True when ALSA's library is loaded (loading it now if needed). A library that could not be
// loaded is tried again on the next call.
bool SoundSystemAvailable();

// The number of devices (identifiers 0 to count - 1); the mapper is not counted.
unsigned SoundDeviceCount(SoundDirection direction);

// The name of a device cut to 31 bytes, or nothing when there is no such device.
std::optional<std::string> SoundDeviceName(SoundDirection direction, int identifier);

} // namespace platform
