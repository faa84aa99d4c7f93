// Sound devices by number: device n (from 1) is the platform's device n - 1; device 0 is the
// mapper (the default device).
#pragma once

#include <cstdint>
#include <string>

// The number of sound output and input devices.
std::uint32_t waveOutGetNumDevs();
std::uint32_t waveInGetNumDevs();

// The device's name (at most 31 bytes), or "" when there is no such device.
std::string WaveOutDeviceName(std::int32_t deviceNumber);
std::string WaveInDeviceName(std::int32_t deviceNumber);
