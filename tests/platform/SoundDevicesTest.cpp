#include "shared/MultimediaAPI.h"
#include "tests/support/RootFixture.h"

namespace {

// Devices come from an ALSA configuration file of the test's own, so the real enumeration runs
// without sound hardware.
class SoundDevices : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        setenv("ALSA_CONFIG_PATH", Config().c_str(), 1);
    }
    std::string Config() const { return At("asound.conf"); }
    static std::string Pcm(const std::string& name, const std::string& description) {
        return "pcm." + name + " {\n type null\n hint { show on description \"" + description +
               "\" }\n}\n";
    }
};

TEST_F(SoundDevices, NamesDevicesByNumberFromOne) {
    WriteFile(Config(), Pcm("default", "Default Device") + Pcm("speakers", "Desk Speakers") +
                            Pcm("exact", "Thirty-one characters, exactly.") +
                            Pcm("long", "A description that is longer than that") +
                            "pcm.mic { type null }\npcm.out { type null }\nnamehint.pcm {\n"
                            " mic \"mic|Desk Microphone|IOIDInput\"\n"
                            " out \"out|Headset\nLeft side|IOIDOutput\"\n}\n");
    EXPECT_EQ(waveOutGetNumDevs(), 4u);
    EXPECT_EQ(waveInGetNumDevs(), 4u);
    EXPECT_EQ(WaveOutDeviceName(0), "Default Device");
    EXPECT_EQ(WaveOutDeviceName(1), "Desk Speakers");
    EXPECT_EQ(WaveOutDeviceName(2), "Thirty-one characters, exactly.");
    EXPECT_EQ(WaveOutDeviceName(3), "A description that is longer th");
    EXPECT_EQ(WaveOutDeviceName(4), "Headset, Left side");
    EXPECT_EQ(WaveOutDeviceName(5), "");
    EXPECT_EQ(WaveOutDeviceName(-3), "");
    EXPECT_EQ(WaveInDeviceName(4), "Desk Microphone");
}

TEST_F(SoundDevices, SeesDevicesAddedToTheConfiguration) {
    WriteFile(Config(), Pcm("one", "First"));
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    EXPECT_EQ(WaveOutDeviceName(0), "");
    std::ofstream(Config(), std::ios::app) << Pcm("two", "Second");
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    EXPECT_EQ(WaveOutDeviceName(2), "Second");
}

TEST_F(SoundDevices, NoSoundSystemMeansNoDevices) {
    WriteFile(Config(), "this is { not a valid configuration");
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(WaveInDeviceName(1), "");
}

} // namespace
