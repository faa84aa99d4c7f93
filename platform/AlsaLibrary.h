// ALSA's library, libasound.so.2, loaded with dlopen on first use and kept for the life of the
// process, so that only a program that lists sound devices or plays a sound maps it. Its entry
// points take and give the types of ALSA's headers.
#pragma once

#include <alsa/asoundlib.h>
#include <string>

namespace platform {

// The entry points that the sound devices and the player call.
struct AlsaLibrary {
    decltype(&::snd_device_name_hint) deviceNameHint = nullptr;
    decltype(&::snd_device_name_get_hint) deviceNameGetHint = nullptr;
    decltype(&::snd_device_name_free_hint) deviceNameFreeHint = nullptr;
    decltype(&::snd_pcm_open) pcmOpen = nullptr;
    decltype(&::snd_pcm_nonblock) pcmNonblock = nullptr;
    decltype(&::snd_pcm_set_params) pcmSetParams = nullptr;
    decltype(&::snd_pcm_writei) pcmWritei = nullptr;
    decltype(&::snd_pcm_recover) pcmRecover = nullptr;
    decltype(&::snd_pcm_drop) pcmDrop = nullptr;
    decltype(&::snd_pcm_drain) pcmDrain = nullptr;
    decltype(&::snd_pcm_close) pcmClose = nullptr;
};

// The library, loaded now if it is not yet; null when it cannot be loaded. A library that could
// not be loaded is tried again on the next call. Safe to call from any thread.
const AlsaLibrary* LoadedAlsa();

// For tests: the next LoadedAlsa loads the file (libasound.so.2 when it is "") as if no library
// had been loaded before; a library loaded earlier stays mapped. Called only while no sound plays.
void SetAlsaLibraryFileForTests(const std::string& file);

} // namespace platform
