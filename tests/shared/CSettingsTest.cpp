/*
 * Checks that CSettings reads and writes the settings file under the fixture's temporary root. A
 * fresh system reads fixed defaults. Each setter writes one key, built from Primary or Alternate,
 * the kind, the index and the field. Setting a value back to its default removes its key from the
 * file. The fixture's At, SettingsFile, ReadFile and WriteFile let the tests look at the file
 * directly. Two instances, or a hand-written file, are seen by the next read, because nothing is
 * held between reads.
 */
#include "shared/CSettings.h"
#include "shared/modCrypt.h"
#include "tests/support/RootFixture.h"

namespace {

class Settings : public RootFixture {};

TEST_F(Settings, AFreshSystemReadsTheDefaults) {
    CSettings settings;
    // Right after construction the configuration folder exists, before any value is read or
    // written.
    EXPECT_TRUE(std::filesystem::is_directory(At("var/lib/Orvanta/Zelvane v1")));
    EXPECT_FALSE(settings.UseAlternateSequence());
    EXPECT_EQ(settings.AlternateSequenceDelay(), 30);
    EXPECT_FALSE(settings.UsePassword());
    // An unset password reads as the MD5 hex of the empty text, not as empty text.
    EXPECT_EQ(settings.Password(), Md5Hex(""));
    EXPECT_EQ(settings.LogLocation(), At("var/lib/Orvanta/Zelvane v1/Logs"));
    for (bool primary : {true, false}) {
        EXPECT_EQ(settings.ActionCount(primary), 0);
        // Test types 0 to 6 are checked for both the primary and the alternate set.
        for (int type = 0; type < 7; ++type) {
            EXPECT_FALSE(settings.TestEnabled(primary, type));
            EXPECT_EQ(settings.TestData(primary, type), "");
        }
    }
}

TEST_F(Settings, ValuesUseTheirNamesAndDefaultsLeaveTheFile) {
    CSettings settings;
    settings.UseAlternateSequence(true);
    settings.TestEnabled(true, 3, true);
    settings.TestData(false, 6, "db\\inst");
    settings.ActionWaitFor(true, 12, true);
    settings.ActionStartMinimized(false, 1, true);
    settings.ActionData(true, 2, "/usr/bin/app");
    settings.ActionName(true, 2, "App");
    settings.ActionCommandLine(true, 12, "-x \"y z\"");
    settings.ActionCount(false, 4);
    settings.AlternateSequenceDelay(45);
    settings.UsePassword(true);
    settings.Password(Md5Hex("secret"));
    settings.LogLocation("/elsewhere");
    // Keys appear in the order the setters ran, with CRLF line ends. A backslash and embedded
    // quotes are stored as given.
    EXPECT_EQ(ReadFile(SettingsFile()),
              "[General]\r\nUseAlternateSequence=1\r\n"
              "PrimaryTest3Enabled=1\r\nAlternateTest6Data=db\\inst\r\n"
              "PrimaryAction12WaitFor=1\r\n"
              "AlternateAction1StartMinimized=1\r\n"
              "PrimaryAction2Data=/usr/bin/app\r\nPrimaryAction2Name=App\r\n"
              "PrimaryAction12CommandLine=-x \"y z\"\r\n"
              "AlternateActionCount=4\r\nAlternateSequenceDelay=45\r\n"
              "UsePassword=1\r\nPassword=" +
                  Md5Hex("secret") + "\r\nLogLocation=/elsewhere\r\n");
    // Reading back gives the stored text unchanged, quotes included.
    EXPECT_EQ(settings.ActionCommandLine(true, 12), "-x \"y z\"");

    settings.UseAlternateSequence(false);
    settings.TestEnabled(true, 3, false);
    settings.TestData(false, 6, "");
    settings.ActionWaitFor(true, 12, false);
    settings.ActionStartMinimized(false, 1, false);
    settings.ActionData(true, 2, "");
    settings.ActionName(true, 2, "");
    settings.ActionCommandLine(true, 12, "");
    settings.ActionCount(false, 0);
    settings.AlternateSequenceDelay(30);
    settings.UsePassword(false);
    settings.Password(Md5Hex(""));
    settings.LogLocation(At("var/lib/Orvanta/Zelvane v1/Logs"));
    // Each value put back to its default drops its key: empty text, false, zero, a delay of 30 and
    // the default log folder. Only the bare section header stays.
    EXPECT_EQ(ReadFile(SettingsFile()), "[General]\r\n");
}

TEST_F(Settings, OnlyAStoredOneReadsAsSet) {
    // The file has plain LF ends and values other than 1.
    WriteFile(SettingsFile(), "[General]\nPrimaryTest0Enabled=-1\nPrimaryTest1Enabled=2\n"
                              "PrimaryTest2Enabled=1\nAlternateTest2Enabled=0\n");
    CSettings settings;
    // -1 and 2 read as not enabled, because only a stored 1 counts. The primary and alternate sets
    // keep separate keys for the same index.
    EXPECT_FALSE(settings.TestEnabled(true, 0));
    EXPECT_FALSE(settings.TestEnabled(true, 1));
    EXPECT_TRUE(settings.TestEnabled(true, 2));
    EXPECT_FALSE(settings.TestEnabled(false, 2));
}

TEST_F(Settings, InstancesAgreeBecauseNothingIsCached) {
    CSettings reader;
    EXPECT_FALSE(reader.TestEnabled(false, 3));
    CSettings writer;
    writer.TestEnabled(false, 3, true);
    // The reader sees the writer's change without being rebuilt, so every read goes to the file.
    EXPECT_TRUE(reader.TestEnabled(false, 3));
    EXPECT_FALSE(reader.TestEnabled(true, 3));
    // Rewriting the file by hand drops the earlier key, and the reader follows both that removal
    // and the new delay.
    WriteFile(SettingsFile(), "[General]\nAlternateSequenceDelay=5\n");
    EXPECT_EQ(reader.AlternateSequenceDelay(), 5);
    EXPECT_FALSE(reader.TestEnabled(false, 3));
}

} // namespace
