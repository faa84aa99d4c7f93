/*
 * Plays WAV files through one Player for the whole process. Play stops any running sound and
 * parses the file with ReadWav, which walks the RIFF chunks to a playable "fmt " and then "data".
 * It then hands the descriptor and the layout to a new thread. That thread opens ALSA's default
 * device and writes the samples in chunks of about a fiftieth of a second, then drains or drops
 * them. A mutex serializes Play and Stop; the stop_ flag is checked between writes, and the thread
 * clears playing_ when it finishes.
 */
#include "platform/WavPlayer.h"

#include "platform/AlsaLibrary.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The latency passed to pcmSetParams: 100000 microseconds, a tenth of a second.
constexpr unsigned kLatencyMicroseconds = 100000;
constexpr unsigned kChunksPerSecond = 50; // how often a stop is noticed while playing
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The file's sound: its sample format and where its samples lie.
struct WavSound {
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned frameBytes = 0;
    off_t dataStart = 0;
    off_t dataBytes = 0;
};

// Little-endian, last byte first: 44 AC 00 00 gives 0xAC44, which is 44100.
std::uint32_t Little(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

bool ReadAt(int fd, off_t at, unsigned char* buffer, size_t size) {
    // A short read counts as failure, so a chunk cut off by the end of the file is not parsed.
    return pread(fd, buffer, size, at) == static_cast<ssize_t>(size);
}

snd_pcm_format_t SampleFormat(std::uint16_t tag, unsigned bits) {
    if (tag == kFormatPcm) {
        switch (bits) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            return SND_PCM_FORMAT_S24_3LE;
        case 32:
            return SND_PCM_FORMAT_S32_LE;
        }
    } else if (tag == kFormatFloat) {
        if (bits == 32)
            return SND_PCM_FORMAT_FLOAT_LE;
        if (bits == 64)
            return SND_PCM_FORMAT_FLOAT64_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

// Reads the "fmt " chunk of size bytes at the offset into the sound; false for a form that
// cannot be played.
bool ReadFormat(int fd, off_t at, std::uint32_t size, WavSound& sound) {
    unsigned char fmt[26] = {};
    // Reads 26 bytes when the chunk has them, enough to reach the extensible sub-format's tag at
    // offset 24. A 16-byte chunk reads 16 and leaves the rest zero.
    if (size < 16 || !ReadAt(fd, at, fmt, size >= 26 ? 26 : 16))
        return false;
    std::uint16_t tag = static_cast<std::uint16_t>(Little(fmt, 2));
    if (tag == kFormatExtensible && size >= 26)
        tag = static_cast<std::uint16_t>(Little(fmt + 24, 2)); // the sub-format's first field
    sound.channels = Little(fmt + 2, 2);
    sound.rate = Little(fmt + 4, 4);
    // Offset 12 is the bytes per frame; the check below requires channels times whole bytes per
    // sample, as 2 × 16/8 = 4 for 16-bit stereo.
    sound.frameBytes = Little(fmt + 12, 2);
    unsigned bits = Little(fmt + 14, 2);
    sound.format = SampleFormat(tag, bits);
    return sound.format != SND_PCM_FORMAT_UNKNOWN && sound.channels > 0 && sound.channels <= 32 &&
           sound.rate >= 1000 && sound.rate <= 768000 &&
           sound.frameBytes == sound.channels * (bits / 8);
}

// The sound of a RIFF WAVE file: its chunks are walked to "fmt " and "data". A data chunk that
// claims more than the file holds plays what there is.
std::optional<WavSound> ReadWav(int fd) {
    struct stat info {};
    unsigned char header[12];
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !ReadAt(fd, 0, header, 12) ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavSound sound;
    bool haveFormat = false;
    // Each chunk header is a four-letter id and a little-endian size. An unplayable "fmt " ends
    // the search at once; a "data" chunk before any "fmt " is skipped.
    for (off_t at = 12; at + 8 <= info.st_size;) {
        unsigned char chunk[8];
        if (!ReadAt(fd, at, chunk, 8))
            break;
        std::uint32_t size = Little(chunk + 4, 4);
        off_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!ReadFormat(fd, body, size, sound))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            sound.dataStart = body;
            // With data starting at 44, a size of 1000000 in a 5000-byte file plays 4956 bytes.
            sound.dataBytes = std::min<off_t>(size, info.st_size - body);
            return sound;
        }
        // Bodies are padded to an even length, so a size of 7 moves on by 8.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// Owns at most one playback thread. mutex_ lets one caller at a time join or replace thread_;
// stop_ and playing_ are atomics, read by that thread and by Playing without the lock.
class Player {
public:
    ~Player() { Stop(); }

    bool Play(const std::string& path) {
        std::lock_guard lock(mutex_);
        StopLocked();
        // O_NONBLOCK keeps open from hanging on a FIFO; ReadWav then refuses anything that is not
        // a regular file.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        auto sound = ReadWav(fd);
        if (!sound) {
            close(fd);
            return false;
        }
        // Cleared only after StopLocked has joined the old thread, so the new thread never sees
        // the old stop.
        stop_ = false;
        playing_ = true;
        // The thread owns fd from here and closes it; the layout is copied into the lambda, so it
        // outlives this call.
        thread_ = std::thread([this, fd, s = *sound] {
            Stream(fd, s);
            close(fd);
            playing_ = false;
        });
        return true;
    }

    void Stop() {
        std::lock_guard lock(mutex_);
        StopLocked();
    }

    bool Playing() const { return playing_; }

private:
    void StopLocked() {
        // stop_ makes WriteSamples return between writes and Stream drop the queued samples
        // instead of draining them; the join waits for that.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // Without ALSA's library, as without a device, the sound ends at once.
    void Stream(int fd, const WavSound& sound) {
        const AlsaLibrary* alsa = LoadedAlsa();
        // Opened without waiting for a busy device, so that a stop is never held up there.
        snd_pcm_t* pcm = nullptr;
        if (!alsa || alsa->pcmOpen(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return;
        // Blocking mode is restored after opening, so writes wait for room in the device's buffer.
        if (alsa->pcmNonblock(pcm, 0) == 0 &&
            alsa->pcmSetParams(pcm, sound.format, SND_PCM_ACCESS_RW_INTERLEAVED, sound.channels,
                               sound.rate, 1, kLatencyMicroseconds) == 0) {
            WriteSamples(*alsa, pcm, fd, sound);
            if (stop_)
                alsa->pcmDrop(pcm);
            else
                alsa->pcmDrain(pcm);
        }
        alsa->pcmClose(pcm);
    }

    void WriteSamples(const AlsaLibrary& alsa, snd_pcm_t* pcm, int fd, const WavSound& sound) {
        // 44100 Hz / 50 gives 882 frames a write, 3528 bytes for 16-bit stereo.
        size_t chunkFrames = std::max(1u, sound.rate / kChunksPerSecond);
        std::vector<unsigned char> buffer(chunkFrames * sound.frameBytes);
        // A trailing partial frame is left out: 1003 data bytes at 4 bytes a frame play 1000.
        off_t left = sound.dataBytes - sound.dataBytes % sound.frameBytes;
        for (off_t at = sound.dataStart; left > 0 && !stop_;) {
            size_t want = static_cast<size_t>(std::min<off_t>(left, buffer.size()));
            if (!ReadAt(fd, at, buffer.data(), want))
                return;
            at += want;
            left -= want;
            const unsigned char* data = buffer.data();
            for (auto frames = static_cast<snd_pcm_uframes_t>(want / sound.frameBytes);
                 frames > 0 && !stop_;) {
                snd_pcm_sframes_t written = alsa.pcmWritei(pcm, data, frames);
                // A negative result, such as an underrun, goes to pcmRecover; playback ends only
                // when it cannot recover. A result of 0 just tries again.
                if (written < 0 && alsa.pcmRecover(pcm, static_cast<int>(written), 1) < 0)
                    return;
                if (written > 0) {
                    frames -= static_cast<snd_pcm_uframes_t>(written);
                    // A short write leaves the remaining frames for the next pass.
                    data += written * sound.frameBytes;
                }
            }
        }
    }

    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> playing_{false};
};

Player& ThePlayer() {
    // Made on first use; at exit its destructor stops and joins any playing thread.
    static Player player;
    return player;
}

} // namespace

bool PlayWavFile(const std::string& path) {
    return ThePlayer().Play(path);
}

void StopSound() {
    ThePlayer().Stop();
}

bool SoundPlaying() {
    return ThePlayer().Playing();
}

} // namespace platform
