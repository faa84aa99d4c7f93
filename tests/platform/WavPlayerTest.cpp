// The logo sound's player, on ALSA devices from a configuration of the test's own, so the real
// playing path runs without sound hardware: a null device, which takes any sound at once, and a
// device that writes the sound into a pipe that the test drains at its own pace.
#include "platform/WavPlayer.h"
#include "tests/support/RootFixture.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::steady_clock;

std::string Little(std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

struct WavForm {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 8;
};

// A RIFF WAVE file of silence in the form, with an extra chunk before the format.
std::string Wav(const WavForm& form, double seconds) {
    std::uint16_t frame = form.channels * form.bits / 8;
    std::string fmt = Little(form.tag, 2) + Little(form.channels, 2) + Little(form.rate, 4) +
                      Little(form.rate * frame, 4) + Little(frame, 2) + Little(form.bits, 2);
    if (form.tag == 0xFFFE)
        fmt += Little(22, 2) + Little(form.bits, 2) + Little(0, 4) + Little(1, 2) +
               std::string(14, '\x10');
    std::string data(static_cast<size_t>(seconds * form.rate) * frame, '\0');
    std::string body = "WAVE" + std::string("LIST") + Little(3, 4) + "abc" + '\0' + "fmt " +
                       Little(static_cast<std::uint32_t>(fmt.size()), 4) + fmt + "data" +
                       Little(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + Little(static_cast<std::uint32_t>(body.size()), 4) + body;
}

class WavPlayer : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        WriteFile(At("asound.conf"), "pcm.default { type null }\n");
        setenv("ALSA_CONFIG_PATH", At("asound.conf").c_str(), 1);
    }
    void TearDown() override {
        platform::StopSound();
        if (!listener_.joinable())
            return;
        listening_ = false;
        while (!listenerDone_) { // a listener waiting in open reads an end
            close(open(At("speaker").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        listener_.join();
    }

    // The default device writes the sound into a pipe that is read 1,920 bytes every 10 ms,
    // about the pace of CD-quality sound (kCdQuality); the pipe holds the first 64 KiB at once.
    // A player that closes the pipe while another opens it goes unnoticed: the pipe stays open.
    void ListenSlowly() {
        std::string pipe = At("speaker");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        WriteFile(At("asound.conf"), "pcm.default { type file slave.pcm { type null } file \"" +
                                         pipe + "\" format raw }\n");
        listener_ = std::thread([this, pipe] {
            while (listening_) {
                int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
                char buffer[1920];
                while (read(fd, buffer, sizeof buffer) > 0) {
                    heard_ = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                close(fd);
            }
            listenerDone_ = true;
        });
    }
    std::thread listener_;
    std::atomic<bool> listening_{true};
    std::atomic<bool> listenerDone_{false};
    std::atomic<bool> heard_{false};

    std::string Sound(const std::string& text, const std::string& name = "Zelvane.abt") {
        WriteFile(At(name), text);
        return At(name);
    }
    static bool WaitForSilence() {
        return WaitUntil([] { return !platform::SoundPlaying(); });
    }
};

const WavForm kCdQuality{1, 2, 48000, 16};

TEST_F(WavPlayer, PlaysWithoutBlockingUntilTheSoundEnds) {
    ListenSlowly();
    auto start = steady_clock::now();
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav(kCdQuality, 1))));
    EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(platform::SoundPlaying());
    EXPECT_TRUE(WaitForSilence());
    EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(WavPlayer, StopEndsTheSoundAtOnce) {
    ListenSlowly();
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav(kCdQuality, 30))));
    ASSERT_TRUE(WaitUntil([this] { return heard_.load(); }));
    auto start = steady_clock::now();
    platform::StopSound();
    EXPECT_FALSE(platform::SoundPlaying());
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(WavPlayer, PlayingAgainReplacesTheSoundThatPlays) {
    ListenSlowly();
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav(kCdQuality, 30))));
    ASSERT_TRUE(WaitUntil([this] { return heard_.load(); }));
    auto start = steady_clock::now();
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav(kCdQuality, 1), "short.abt")));
    EXPECT_TRUE(WaitForSilence());
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(15)); // not the first's 30 s
}

TEST_F(WavPlayer, ANoSoundDeviceEndsTheSound) {
    WriteFile(At("asound.conf"), "pcm.other { type null }\n");
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav({}, 60))));
    EXPECT_TRUE(WaitForSilence());
}

struct FileCase {
    std::string name;
    std::string text;
    bool plays;
};
void PrintTo(const FileCase& row, std::ostream* out) {
    *out << row.name;
}

class WavFiles : public WavPlayer, public testing::WithParamInterface<FileCase> {};

TEST_P(WavFiles, PlayOnlyWhatTheyCan) {
    EXPECT_EQ(platform::PlayWavFile(Sound(GetParam().text)), GetParam().plays);
    if (!GetParam().plays) {
        EXPECT_FALSE(platform::SoundPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WavFiles,
    testing::Values(FileCase{"Pcm8", Wav({}, 0.1), true},
                    FileCase{"Pcm16Stereo", Wav({1, 2, 44100, 16}, 0.1), true},
                    FileCase{"Pcm24", Wav({1, 1, 48000, 24}, 0.1), true},
                    FileCase{"Float32", Wav({3, 2, 48000, 32}, 0.1), true},
                    FileCase{"Extensible16", Wav({0xFFFE, 2, 48000, 16}, 0.1), true},
                    FileCase{"DataLongerThanTheFile", Wav({}, 0.2).substr(0, 1000), true},
                    FileCase{"Empty", "", false}, FileCase{"Text", "this is not a sound", false},
                    FileCase{"Adpcm", Wav({2, 1, 8000, 4}, 0.1), false},
                    FileCase{"TwelveBits", Wav({1, 1, 8000, 12}, 0.1), false},
                    FileCase{"NoDataChunk", Wav({}, 0.1).substr(0, 48), false}),
    [](const testing::TestParamInfo<FileCase>& row) { return row.param.name; });

TEST_F(WavPlayer, AMissingFilePlaysNothing) {
    EXPECT_FALSE(platform::PlayWavFile(At("missing.abt")));
    EXPECT_FALSE(platform::SoundPlaying());
}

} // namespace
