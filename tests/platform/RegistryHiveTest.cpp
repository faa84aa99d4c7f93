#include "platform/RegistryHive.h"
#include "shared/toolkit/RegistryTools.h"
#include "tests/support/RootFixture.h"

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

namespace {

class RegistryHive : public RootFixture {
protected:
    std::string Hive() const { return At("etc/zelvane/HKEY_LOCAL_MACHINE.reg"); }
};

TEST_F(RegistryHive, WritesTheRegistryExportFormat) {
    ASSERT_TRUE(
        RegistryTools::WriteRegLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "DebugMode", 10, 0));
    ASSERT_TRUE(RegistryTools::WriteRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "Path",
                                              "C:\\a \"b\"", ""));
    EXPECT_EQ(ReadFile(Hive()), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\r\n"
                                "\"DebugMode\"=dword:0000000a\r\n"
                                "\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n");
    EXPECT_EQ(RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, "software\\orvanta", "path", ""),
              "C:\\a \"b\"");
    EXPECT_EQ(RegistryTools::ReadRegLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "DEBUGMODE", 0),
              10);
    EXPECT_EQ(
        RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "DebugMode", ""),
        "10");
}

TEST_F(RegistryHive, ReadsHandWrittenHivesAndIgnoresWhatItCannotRead) {
    WriteFile(Hive(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\n"
                      "\"Neg\"=dword:ffffffff\n\"Bin\"=hex:01,02\n\"Bad\"=dword:xyz\n"
                      "@=\"default value\"\nnot a value line\n");
    auto readLong = [](const char* name) {
        return RegistryTools::ReadRegLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", name, 7);
    };
    EXPECT_EQ(readLong("Neg"), -1);
    EXPECT_EQ(readLong("Bin"), 7);
    EXPECT_EQ(readLong("Bad"), 7);
    EXPECT_EQ(RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "", ""),
              "default value");
}

TEST_F(RegistryHive, TheDefaultRemovesTheValueAndHivesAreSeparate) {
    ASSERT_TRUE(RegistryTools::WriteRegString(HKEY_CURRENT_USER, "K", "V", "x", ""));
    ASSERT_TRUE(RegistryTools::WriteRegString(HKEY_CURRENT_USER, "K", "V", "", ""));
    EXPECT_EQ(RegistryTools::ReadRegString(HKEY_CURRENT_USER, "K", "V", "gone"), "gone");
    EXPECT_TRUE(std::filesystem::exists(At("home/.config/zelvane/HKEY_CURRENT_USER.reg")));
    EXPECT_FALSE(std::filesystem::exists(Hive()));
    EXPECT_FALSE(RegistryTools::WriteRegString(HKEY_CURRENT_USER, "K", "V", "a\nb", ""));
}

TEST_F(RegistryHive, RefusesKeysThatWouldNotReadBack) {
    for (const char* subKey : {"K ", " K", "K\t", "K \\", "K]"}) {
        EXPECT_FALSE(RegistryTools::WriteRegString(HKEY_LOCAL_MACHINE, subKey, "V", "x", ""))
            << "[" << subKey << "]";
        EXPECT_EQ(RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, subKey, "V", "none"), "none");
    }
    EXPECT_FALSE(std::filesystem::exists(Hive()));
}

} // namespace
