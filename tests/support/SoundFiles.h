// Sound without sound hardware: WAV files made in the test, and an ALSA default device that
// writes what it plays into a pipe which the test reads at about the pace of real playing.
#pragma once

#include "platform/WavPlayer.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

struct WavForm {
    std::uint16_t tag = 1; // 1 integer PCM, 3 float, 0xFFFE extensible
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 8;
};

// CD-quality sound: 192,000 bytes a second.
inline constexpr WavForm kCdQuality{1, 2, 48000, 16};

inline std::string LittleEndian(std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

// A RIFF WAVE file of silence in the form, with an extra chunk before the format.
inline std::string Wav(const WavForm& form, double seconds) {
    std::uint16_t frame = static_cast<std::uint16_t>(form.channels * form.bits / 8);
    std::string fmt = LittleEndian(form.tag, 2) + LittleEndian(form.channels, 2) +
                      LittleEndian(form.rate, 4) + LittleEndian(form.rate * frame, 4) +
                      LittleEndian(frame, 2) + LittleEndian(form.bits, 2);
    if (form.tag == 0xFFFE)
        fmt += LittleEndian(22, 2) + LittleEndian(form.bits, 2) + LittleEndian(0, 4) +
               LittleEndian(1, 2) + std::string(14, '\x10');
    std::string data(static_cast<size_t>(seconds * form.rate) * frame, '\0');
    std::string body = "WAVE" + std::string("LIST") + LittleEndian(3, 4) + "abc" + '\0' + "fmt " +
                       LittleEndian(static_cast<std::uint32_t>(fmt.size()), 4) + fmt + "data" +
                       LittleEndian(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + LittleEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// While it lives, ALSA's default device (ALSA_CONFIG_PATH points at a configuration in the
// folder) writes the sound into a pipe that is read 1,920 bytes every 10 ms, about the pace of
// CD-quality sound; the pipe holds the first 64 KiB at once. A player that closes the pipe while
// another opens it goes unnoticed: the pipe stays open. Whatever plays is stopped when the
// speaker goes.
class SlowSpeaker {
public:
    explicit SlowSpeaker(const std::string& folder)
        : pipe_(folder + "/speaker"), config_(folder + "/asound-speaker.conf") {
        mkfifo(pipe_.c_str(), 0600);
        WriteFile(config_, "pcm.default { type file slave.pcm { type null } file \"" + pipe_ +
                               "\" format raw }\n");
        setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
        listener_ = std::thread([this] { Listen(); });
    }
    ~SlowSpeaker() {
        platform::StopSound();
        listening_ = false;
        while (!done_) { // a listener waiting in open reads an end
            close(open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        listener_.join();
    }
    SlowSpeaker(const SlowSpeaker&) = delete;
    SlowSpeaker& operator=(const SlowSpeaker&) = delete;

    // True once a sound has reached the speaker.
    bool Heard() const { return heard_; }

private:
    void Listen() {
        while (listening_) {
            int fd = open(pipe_.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[1920];
            while (read(fd, buffer, sizeof buffer) > 0) {
                heard_ = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            close(fd);
        }
        done_ = true;
    }

    std::string pipe_;
    std::string config_;
    std::atomic<bool> listening_{true};
    std::atomic<bool> done_{false};
    std::atomic<bool> heard_{false};
    std::thread listener_;
};
