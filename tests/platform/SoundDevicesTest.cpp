/*
 * Tests sound device enumeration against an ALSA configuration written into the fixture's root,
 * reached through ALSA_CONFIG_PATH, so no sound hardware is needed. Pcm builds a null device whose
 * hint carries a description, and namehint entries add devices with a name, a description of one
 * or more lines, and a direction. Output and input devices are counted and named separately from
 * 1, a device named default answers at 0, and names are cut to 31 characters; out-of-range indexes
 * give an empty name.
 */
#include "shared/MultimediaAPI.h"
#include "tests/support/RootFixture.h"

namespace {

// Devices come from an ALSA configuration file of the test's own, so the real enumeration runs
// without sound hardware.
class SoundDevices : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // Setting the variable after RootFixture::SetUp lets each test write its own configuration
        // to this path before the first query.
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
    // Four devices each way: speakers, exact and long appear in both directions, while out is
    // output-only and mic input-only; default answers at 0 and is not counted.
    EXPECT_EQ(waveOutGetNumDevs(), 4u);
    EXPECT_EQ(waveInGetNumDevs(), 4u);
    EXPECT_EQ(WaveOutDeviceName(0), "Default Device");
    EXPECT_EQ(WaveOutDeviceName(1), "Desk Speakers");
    EXPECT_EQ(WaveOutDeviceName(2), "Thirty-one characters, exactly.");
    // The description is cut after 31 characters: "A description that is longer th" is exactly 31.
    EXPECT_EQ(WaveOutDeviceName(3), "A description that is longer th");
    // The lines of a description of several lines are joined with ", ".
    EXPECT_EQ(WaveOutDeviceName(4), "Headset, Left side");
    EXPECT_EQ(WaveOutDeviceName(5), "");
    EXPECT_EQ(WaveOutDeviceName(-3), "");
    EXPECT_EQ(WaveInDeviceName(4), "Desk Microphone");
}

// A device is offered for the directions its hints allow, under the lines that fit each.
TEST_F(SoundDevices, EachDirectionListsItsOwnDevicesUnderTheirOwnLines) {
    // The first description has a part for each direction, marked (playback) and (capture) and
    // joined by " or "; the headset's lines marked Capture: and Output: each go only to their own
    // direction.
    WriteFile(Config(),
              Pcm("null", "Discard all samples (playback) or generate zero samples (capture)") +
                  Pcm("monitor", "Monitor of Desk Speakers (capture)") +
                  "pcm.headset { type null }\nnamehint.pcm {\n headset \"headset|USB "
                  "Headset\nCapture: Boom\nOutput: Ears\"\n}\n");
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    EXPECT_EQ(WaveOutDeviceName(1), "Discard all samples (playback)");
    EXPECT_EQ(WaveOutDeviceName(2), "USB Headset, Ears");
    EXPECT_EQ(waveInGetNumDevs(), 3u);
    EXPECT_EQ(WaveInDeviceName(1), "generate zero samples (capture)");
    EXPECT_EQ(WaveInDeviceName(2), "Monitor of Desk Speakers (captu");
    EXPECT_EQ(WaveInDeviceName(3), "USB Headset, Boom");
}

TEST_F(SoundDevices, SeesDevicesAddedToTheConfiguration) {
    WriteFile(Config(), Pcm("one", "First"));
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    // With no device named default, index 0 has no name, and the only device is number 1.
    EXPECT_EQ(WaveOutDeviceName(0), "");
    std::ofstream(Config(), std::ios::app) << Pcm("two", "Second");
    // The configuration is read again on each query, so the device appended after the first count
    // is seen.
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    EXPECT_EQ(WaveOutDeviceName(2), "Second");
}

TEST_F(SoundDevices, NoSoundSystemMeansNoDevices) {
    WriteFile(Config(), "this is { not a valid configuration");
    // An unparsable configuration gives no devices and empty names instead of an error.
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(WaveInDeviceName(1), "");
}

} // namespace
