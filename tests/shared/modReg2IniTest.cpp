/*
 * Tests how registry-style calls on keys under HKEY_LOCAL_MACHINE\SOFTWARE\Orvanta are redirected
 * to INI files below var/lib in the fresh root. IniLocationOf turns a subkey into a file and a
 * section. RegSet and RegGet write and read through that mapping, and each call's default decides
 * whether a value is stored at all. Keys outside that prefix, and HKEY_CURRENT_USER, are checked
 * to go elsewhere.
 */
#include "shared/modReg2Ini.h"
#include "tests/support/RootFixture.h"

namespace {

class Reg2Ini : public RootFixture {};

// The file path is relative to var/lib under the test root.
struct MappingCase {
    const char* name;
    const char* subKey;
    const char* file; // under the common application data folder
    const char* section;
};

// Below SOFTWARE\Orvanta, the first folder names the file; Utils\X or a Tools folder adds one more
// level. The rest of the key becomes the section, or General when nothing is left. For example,
// A\B\C gives Orvanta/A/Settings.ini with section B\C. The prefix matches in any case, while later
// folder names keep theirs.
TEST_F(Reg2Ini, MapsSubKeysToFilesAndSections) {
    const MappingCase cases[] = {
        {"product key", "SOFTWARE\\Orvanta\\Zelvane v1", "Orvanta/Zelvane v1/Settings.ini",
         "General"},
        {"utility key", "SOFTWARE\\Orvanta\\Utils\\Signwell v2",
         "Orvanta/Utils/Signwell v2/Settings.ini", "General"},
        {"deeper key", "SOFTWARE\\Orvanta\\A\\B\\C", "Orvanta/A/Settings.ini", "B\\C"},
        {"tools folder", "SOFTWARE\\Orvanta\\A\\Tools\\B\\C", "Orvanta/A/Tools/B/Settings.ini",
         "C"},
        {"deeper utility key", "SOFTWARE\\Orvanta\\Utils\\X\\Y\\Z", "Orvanta/Utils/X/Settings.ini",
         "Y\\Z"},
        {"maker's key", "SOFTWARE\\Orvanta", "Orvanta/Settings.ini", "General"},
        {"trailing backslash", "SOFTWARE\\Orvanta\\", "Orvanta/Settings.ini", "General"},
        {"other case", "software\\orvanta\\Zelvane v1\\Primary", "Orvanta/Zelvane v1/Settings.ini",
         "Primary"},
        {"folder names keep their case", "SOFTWARE\\Orvanta\\utils\\tools\\x",
         "Orvanta/utils/tools/Settings.ini", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto location = IniLocationOf(c.subKey);
        EXPECT_EQ(location.file, At("var/lib/") + c.file);
        EXPECT_EQ(location.section, c.section);
    }
}

// Storing a value equal to its default removes it from the file, so reads fall back to the
// caller's default.
TEST_F(Reg2Ini, StoresOnlyValuesThatDifferFromTheirDefaults) {
    const std::string key = "SOFTWARE\\Orvanta\\Zelvane v1";
    ASSERT_TRUE(RegSetLong(HKEY_LOCAL_MACHINE, key, "Delay", -12, 30));
    EXPECT_EQ(RegGetLong(HKEY_LOCAL_MACHINE, key, "Delay", 30), -12);
    // Lines in the file end in CR LF.
    EXPECT_NE(ReadFile(SettingsFile()).find("[General]\r\nDelay=-12\r\n"), std::string::npos);

    ASSERT_TRUE(RegSetLong(HKEY_LOCAL_MACHINE, key, "Delay", 30, 30));
    EXPECT_EQ(ReadFile(SettingsFile()).find("Delay"), std::string::npos);
    EXPECT_EQ(RegGetLong(HKEY_LOCAL_MACHINE, key, "Delay", 30), 30);

    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, key, "Name", "ABC", "abc"));
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, key, "Name", "abc"), "ABC");
    // An empty string with an empty default is not stored, so the read returns "none".
    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, key, "Name", "", ""));
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, key, "Name", "none"), "none");
}

// The file's maker folder is spelled Orvanta whatever case was written. The section and value
// names are then found again under a different case.
TEST_F(Reg2Ini, KeepsTheCaseOfTheSubKeyAsWritten) {
    ASSERT_TRUE(
        RegSetString(HKEY_LOCAL_MACHINE, "software\\ORVANTA\\Mixed Case\\Sub", "V", "1", ""));
    EXPECT_NE(ReadFile(At("var/lib/Orvanta/Mixed Case/Settings.ini")).find("[Sub]"),
              std::string::npos);
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Mixed Case\\SUB", "v", ""), "1");
}

// Neither the user hive nor a key that only contains SOFTWARE\Orvanta further along creates
// Settings.ini.
TEST_F(Reg2Ini, OtherKeysGoToTheRegistry) {
    const std::string key = "SOFTWARE\\Orvanta\\Zelvane v1";
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, key, "Stamp", "x", ""));
    ASSERT_TRUE(RegSetLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other\\SOFTWARE\\Orvanta", "N", 5, 0));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, key, "Stamp", ""), "x");
    EXPECT_EQ(RegGetLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other\\SOFTWARE\\Orvanta", "N", 0), 5);
    // The second key lands in the machine hive file as a dword line.
    EXPECT_NE(ReadFile(At("etc/zelvane/HKEY_LOCAL_MACHINE.reg")).find("\"N\"=dword:00000005"),
              std::string::npos);
}

// An empty subkey makes RegGetLong return 0 rather than 7, and RegGetString return "" rather than
// "d". Both sets fail and leave the root empty.
TEST_F(Reg2Ini, AnEmptySubKeyReadsNothingAndWritesNothing) {
    EXPECT_EQ(RegGetLong(HKEY_LOCAL_MACHINE, "", "X", 7), 0);
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, "", "X", "d"), "");
    EXPECT_FALSE(RegSetLong(HKEY_LOCAL_MACHINE, "", "X", 1, 0));
    EXPECT_FALSE(RegSetString(HKEY_CURRENT_USER, "", "X", "1", ""));
    EXPECT_TRUE(std::filesystem::is_empty(root_.Path()));
}

TEST_F(Reg2Ini, AFileThatCannotBeWrittenFailsTheSet) {
    const std::string key = "SOFTWARE\\Orvanta\\Zelvane v1";
    // The sets must fail, a later read gives the default, and the folder is left in place.
    std::filesystem::create_directories(SettingsFile()); // a folder where the file should be
    EXPECT_FALSE(RegSetString(HKEY_LOCAL_MACHINE, key, "New", "value", ""));
    EXPECT_FALSE(RegSetLong(HKEY_LOCAL_MACHINE, key, "Number", 1, 0));
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, key, "New", "none"), "none");
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFile()));
}

} // namespace
