/*
 * Numbers sound devices from 1 for callers. Each function reads the platform's playback or capture
 * list, and DeviceName shifts the number down by one.
 */
#include "shared/MultimediaAPI.h"

#include "platform/SoundDevices.h"

namespace {

// Device number 0 asks for platform index -1. Any name the platform does not give becomes "".
std::string DeviceName(platform::SoundDirection direction, std::int32_t deviceNumber) {
    return platform::SoundDeviceName(direction, deviceNumber - 1).value_or("");
}

} // namespace

std::uint32_t waveOutGetNumDevs() {
    return platform::SoundDeviceCount(platform::SoundDirection::Playback);
}

std::uint32_t waveInGetNumDevs() {
    return platform::SoundDeviceCount(platform::SoundDirection::Capture);
}

std::string WaveOutDeviceName(std::int32_t deviceNumber) {
    return DeviceName(platform::SoundDirection::Playback, deviceNumber);
}

std::string WaveInDeviceName(std::int32_t deviceNumber) {
    return DeviceName(platform::SoundDirection::Capture, deviceNumber);
}
