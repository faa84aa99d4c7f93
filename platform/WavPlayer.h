// Plays a sound file (WAV: integer PCM of 8, 16, 24 or 32 bits, or 32- or 64-bit float) through
// ALSA's default device without blocking the caller, in the manner of PlaySound with a file
// name, SND_ASYNC and SND_NODEFAULT: one sound at a time for the whole process, nothing played
// in place of a file that cannot be played, and nothing reported while it plays.
#pragma once

#include <string>

namespace platform {

// Stops any sound that plays, then starts playing the file on a thread of its own and returns at
// once. False, with nothing playing, when the file cannot be read or is not a WAV file of a
// form above. A device that cannot be opened, or ALSA's library that cannot be loaded, ends the
// sound at once.
bool PlayWavFile(const std::string& path);

// Stops the sound that plays, if any; returns once it has stopped.
void StopSound();

// True from a successful PlayWavFile until its sound has played to the end or been stopped.
bool SoundPlaying();

} // namespace platform
