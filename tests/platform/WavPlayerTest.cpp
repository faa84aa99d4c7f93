// The logo sound's player, on ALSA devices from a configuration of the test's own, so the real
// playing path runs without sound hardware: a null device, which takes any sound at once, and
// the slow speaker, which plays at about the pace of real sound.
#include "platform/WavPlayer.h"
#include "platform/AlsaLibrary.h"
#include "tests/support/RootFixture.h"
#include "tests/support/SoundFiles.h"

#include <chrono>
#include <thread>

namespace {

using std::chrono::steady_clock;

class WavPlayer : public RootFixture {
protected:
    // Each test gets a configuration whose default device is a null device, so playing works
    // unless a test rewrites the file.
    void SetUp() override {
        RootFixture::SetUp();
        WriteFile(At("asound.conf"), "pcm.default { type null }\n");
        setenv("ALSA_CONFIG_PATH", At("asound.conf").c_str(), 1);
    }
    // Stopping here keeps a long sound started by one test from playing on into the next.
    void TearDown() override { platform::StopSound(); }

    // The file name's extension is not .wav, so the player must recognise the file by its
    // contents.
    std::string Sound(const std::string& text, const std::string& name = "Zelvane.abt") {
        WriteFile(At(name), text);
        return At(name);
    }
    // Starts half a minute of sound and returns once the speaker hears it.
    void PlayLongSound(const SlowSpeaker& speaker) {
        ASSERT_TRUE(platform::PlayWavFile(Sound(Wav(kCdQuality, 30))));
        ASSERT_TRUE(WaitUntil([&speaker] { return speaker.Heard(); }));
    }
    static bool WaitForSilence() {
        return WaitUntil([] { return !platform::SoundPlaying(); });
    }
};

// One second of sound must start in under 500 ms and end no sooner than 400 ms, which shows
// PlayWavFile returns at once while the slow speaker keeps the sound going.
TEST_F(WavPlayer, PlaysWithoutBlockingUntilTheSoundEnds) {
    SlowSpeaker speaker(root_.Path());
    auto start = steady_clock::now();
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav(kCdQuality, 1))));
    EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(platform::SoundPlaying());
    EXPECT_TRUE(WaitForSilence());
    EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(WavPlayer, StopEndsTheSoundAtOnce) {
    SlowSpeaker speaker(root_.Path());
    PlayLongSound(speaker);
    auto start = steady_clock::now();
    platform::StopSound();
    // StopSound must already have ended the sound when it returns, not merely asked it to end.
    EXPECT_FALSE(platform::SoundPlaying());
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(WavPlayer, PlayingAgainReplacesTheSoundThatPlays) {
    SlowSpeaker speaker(root_.Path());
    PlayLongSound(speaker);
    auto start = steady_clock::now();
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav(kCdQuality, 1), "short.abt")));
    EXPECT_TRUE(WaitForSilence());
    // The short sound ending well before 30 s shows the long one was stopped rather than queued.
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(15)); // not the first's 30 s
}

TEST_F(WavPlayer, ANoSoundDeviceEndsTheSound) {
    // The rewritten configuration has no default device, yet the play call still succeeds and the
    // sound must end by itself.
    WriteFile(At("asound.conf"), "pcm.other { type null }\n");
    ASSERT_TRUE(platform::PlayWavFile(Sound(Wav({}, 60))));
    EXPECT_TRUE(WaitForSilence());
}

TEST_F(WavPlayer, AnUnloadableSoundLibraryEndsTheSoundUnheard) {
    SlowSpeaker speaker(root_.Path());
    // A library that cannot be loaded is set before playing; the results are kept in variables so
    // the override is cleared before any check can fail, and it never reaches the next test.
    platform::SetAlsaLibraryFileForTests("libzelvane-no-such-sound.so.2");
    bool started = platform::PlayWavFile(Sound(Wav(kCdQuality, 60)));
    bool ended = WaitForSilence();
    platform::SetAlsaLibraryFileForTests("");
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(speaker.Heard());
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
    // The return value tells whether the file was accepted; a refused file must leave nothing
    // playing.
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
    // A path that does not exist is refused at once, and nothing plays.
    EXPECT_FALSE(platform::PlayWavFile(At("missing.abt")));
    EXPECT_FALSE(platform::SoundPlaying());
}

} // namespace
