/*
 * Loads the ALSA library once, under one mutex, and binds each entry point by name into a copy
 * that the file keeps; callers get a pointer to that copy. A failed open or bind leaves nothing
 * set, so the next call tries again.
 */
#include "platform/AlsaLibrary.h"

#include "platform/LoadedLibrary.h"

#include <mutex>

namespace platform {
namespace {

const char* const kDefaultFile = "libasound.so.2";

// True only when every name binds; && stops at the first missing name, and the local struct is
// then thrown away.
bool BindAll(void* library, AlsaLibrary& lib) {
    return BindFunction(library, "snd_device_name_hint", lib.deviceNameHint) &&
           BindFunction(library, "snd_device_name_get_hint", lib.deviceNameGetHint) &&
           BindFunction(library, "snd_device_name_free_hint", lib.deviceNameFreeHint) &&
           BindFunction(library, "snd_pcm_open", lib.pcmOpen) &&
           BindFunction(library, "snd_pcm_nonblock", lib.pcmNonblock) &&
           BindFunction(library, "snd_pcm_set_params", lib.pcmSetParams) &&
           BindFunction(library, "snd_pcm_writei", lib.pcmWritei) &&
           BindFunction(library, "snd_pcm_recover", lib.pcmRecover) &&
           BindFunction(library, "snd_pcm_drop", lib.pcmDrop) &&
           BindFunction(library, "snd_pcm_drain", lib.pcmDrain) &&
           BindFunction(library, "snd_pcm_close", lib.pcmClose);
}

std::mutex gLoadMutex;
std::string gFile; // "" for the default
AlsaLibrary gLibrary;
const AlsaLibrary* gLoaded = nullptr;

} // namespace

const AlsaLibrary* LoadedAlsa() {
    std::lock_guard lock(gLoadMutex);
    if (gLoaded)
        return gLoaded;
    void* library = dlopen(gFile.empty() ? kDefaultFile : gFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    AlsaLibrary lib;
    // The handle is closed only here; a library whose names all bound stays open, since gLibrary's
    // pointers lead into it.
    if (!BindAll(library, lib)) {
        dlclose(library);
        return nullptr;
    }
    gLibrary = lib;
    gLoaded = &gLibrary;
    return gLoaded;
}

void SetAlsaLibraryFileForTests(const std::string& file) {
    std::lock_guard lock(gLoadMutex);
    gFile = file;
    // Clearing gLoaded makes the next LoadedAlsa open the file anew.
    gLoaded = nullptr;
}

} // namespace platform
