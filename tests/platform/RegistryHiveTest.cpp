/*
 * Tests that registry values for the machine and user roots live in text hive files below the
 * fixture's root, written in the REGEDIT4 export format with Windows line ends. The fixture names
 * the machine hive's path and reads values back through platform::ReadRegistryValue, turning a
 * missing value into "<absent>". The tests cover escaping, lookups that ignore case, lines the
 * reader skips, keys and values refused because they would not read back, byte-order marks kept
 * when a hive is rewritten, and writes a UTF-16 hive cannot encode, which must leave the file byte
 * for byte as it was.
 */
#include "platform/RegistryHive.h"
#include "shared/toolkit/RegistryTools.h"
#include "tests/support/MarkedText.h"
#include "tests/support/RootFixture.h"

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::RegistryValue;

namespace {

class RegistryHive : public RootFixture {
protected:
    // Only the machine hive sits here; the user hive is expected under home/.config, so tests that
    // write the user root can check that this file stays absent.
    std::string Hive() const { return At("etc/zelvane/HKEY_LOCAL_MACHINE.reg"); }
    // The text of the value, "<absent>" when there is none.
    static std::string Read(const char* subKey, const char* name) {
        auto value = platform::ReadRegistryValue(HKEY_LOCAL_MACHINE, subKey, name);
        return value ? value->text : "<absent>";
    }
};

// A hand-written hive whose first line is a key's header, with Windows line ends.
const std::string kMarkedHive = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\r\n"
                                "\"Path\"=\"C:\\\\old\"\r\n"
                                "\"Dup\"=\"1\"\r\n"
                                "\"dup\"=\"2\"\r\n"
                                "\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Other]\r\n"
                                "\"Name\"=\"x\"\r\n";

TEST_F(RegistryHive, WritesTheRegistryExportFormat) {
    ASSERT_TRUE(
        RegistryTools::WriteRegLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "DebugMode", 10, 0));
    ASSERT_TRUE(RegistryTools::WriteRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "Path",
                                              "C:\\a \"b\"", ""));
    // The file starts with the REGEDIT4 header and a blank line, and keeps values in the order
    // written; 10 becomes dword:0000000a with eight hex digits, and the backslash and the quotes
    // in C:\a "b" are each escaped with a backslash.
    EXPECT_EQ(ReadFile(Hive()), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\r\n"
                                "\"DebugMode\"=dword:0000000a\r\n"
                                "\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n");
    // Key and value name are given in other cases than when written, so lookups must ignore case.
    EXPECT_EQ(RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, "software\\orvanta", "path", ""),
              "C:\\a \"b\"");
    EXPECT_EQ(RegistryTools::ReadRegLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "DEBUGMODE", 0),
              10);
    // A dword asked for as a string comes back as its decimal text.
    EXPECT_EQ(
        RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "DebugMode", ""),
        "10");
}

TEST_F(RegistryHive, ReadsHandWrittenHivesAndIgnoresWhatItCannotRead) {
    // Unix line ends are accepted, and the last four lines are a hex value, a dword that does not
    // parse, the key's default value written as @, and a line that is not a value at all.
    WriteFile(Hive(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\n"
                      "\"Neg\"=dword:ffffffff\n\"Bin\"=hex:01,02\n\"Bad\"=dword:xyz\n"
                      "@=\"default value\"\nnot a value line\n");
    auto readLong = [](const char* name) {
        return RegistryTools::ReadRegLong(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", name, 7);
    };
    // dword:ffffffff is read as a signed 32-bit number, giving -1 rather than 4294967295.
    EXPECT_EQ(readLong("Neg"), -1);
    // A hex value is not a number, so the caller's default 7 comes back, as it does for the dword
    // that does not parse.
    EXPECT_EQ(readLong("Bin"), 7);
    EXPECT_EQ(readLong("Bad"), 7);
    // An empty value name selects the value written as @.
    EXPECT_EQ(RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta", "", ""),
              "default value");
}

TEST_F(RegistryHive, TheDefaultRemovesTheValueAndHivesAreSeparate) {
    ASSERT_TRUE(RegistryTools::WriteRegString(HKEY_CURRENT_USER, "K", "V", "x", ""));
    // Writing the value that equals the given default ("" here) removes the value, so the next
    // read falls back to its own default.
    ASSERT_TRUE(RegistryTools::WriteRegString(HKEY_CURRENT_USER, "K", "V", "", ""));
    EXPECT_EQ(RegistryTools::ReadRegString(HKEY_CURRENT_USER, "K", "V", "gone"), "gone");
    EXPECT_TRUE(std::filesystem::exists(At("home/.config/zelvane/HKEY_CURRENT_USER.reg")));
    EXPECT_FALSE(std::filesystem::exists(Hive()));
    // A line break in the text would split the value across two hive lines, so the write is
    // refused.
    EXPECT_FALSE(RegistryTools::WriteRegString(HKEY_CURRENT_USER, "K", "V", "a\nb", ""));
}

TEST_F(RegistryHive, RefusesKeysThatWouldNotReadBack) {
    // Leading or trailing blanks, a blank before the separator, and a closing bracket would change
    // the key when its header line is read back; each write is refused and no hive file is made.
    for (const char* subKey : {"K ", " K", "K\t", "K \\", "K]"}) {
        EXPECT_FALSE(RegistryTools::WriteRegString(HKEY_LOCAL_MACHINE, subKey, "V", "x", ""))
            << "[" << subKey << "]";
        EXPECT_EQ(RegistryTools::ReadRegString(HKEY_LOCAL_MACHINE, subKey, "V", "none"), "none");
    }
    EXPECT_FALSE(std::filesystem::exists(Hive()));
}

TEST_F(RegistryHive, ReadsHivesWithAByteOrderMark) {
    // kMarks holds each byte-order mark to test; every variant of the same hive must read the
    // same.
    for (const auto& mark : kMarks) {
        WriteFile(Hive(), Marked(mark.mark, kMarkedHive));
        EXPECT_EQ(Read("SOFTWARE\\Orvanta", "Path"), "C:\\old") << mark.name;
        // Dup and dup are the same name when case is ignored, and the first line wins, so the
        // answer is 1.
        EXPECT_EQ(Read("SOFTWARE\\Orvanta", "Dup"), "1") << mark.name;
        EXPECT_EQ(Read("SOFTWARE\\Orvanta\\Other", "Name"), "x") << mark.name;
    }
}

TEST_F(RegistryHive, WritesKeepTheByteOrderMarkAndEveryOtherByte) {
    const std::string first = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\r\n";
    const std::string path = "\"Path\"=\"C:\\\\old\"\r\n";
    const std::string dups = "\"Dup\"=\"1\"\r\n\"dup\"=\"2\"\r\n";
    const std::string second = "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Other]\r\n";
    // The expected texts show an overwrite replacing the line in place under the caller's
    // spelling, a new value going after the key's last value, a delete removing every line with
    // that name whatever its case, and the other key left byte for byte.
    const std::vector<MarkedWrite> cases = {
        {"overwrite in the first key", "software\\orvanta", "PATH", "C:\\new",
         first + "\"PATH\"=\"C:\\\\new\"\r\n" + dups + second + "\"Name\"=\"x\"\r\n"},
        {"new value in the first key", "SOFTWARE\\Orvanta", "New", "1",
         first + path + dups + "\"New\"=\"1\"\r\n" + second + "\"Name\"=\"x\"\r\n"},
        {"delete every copy", "SOFTWARE\\Orvanta", "Dup", std::nullopt,
         first + path + second + "\"Name\"=\"x\"\r\n"},
        {"second key", "SOFTWARE\\Orvanta\\Other", "Name", "y",
         first + path + dups + second + "\"Name\"=\"y\"\r\n"},
    };
    CheckWritesWithEachMark(Hive(), kMarkedHive, cases, [&](const MarkedWrite& c) {
        // An empty optional asks for the value to be deleted, and the read that follows must then
        // give "<absent>".
        std::optional<RegistryValue> value;
        if (c.value)
            value = RegistryValue{false, 0, *c.value};
        ASSERT_TRUE(platform::WriteRegistryValue(HKEY_LOCAL_MACHINE, c.section, c.key, value));
        EXPECT_EQ(Read(c.section, c.key), c.value.value_or("<absent>"));
    });
}

TEST_F(RegistryHive, RefusesWritesThatAUtf16HiveCannotHold) {
    const std::string hive = Marked(Mark::Utf16Be, "[HKEY_LOCAL_MACHINE\\K]\r\n\"A\"=\"1\"\r\n");
    WriteFile(Hive(), hive);
    // A lead byte without its continuation cannot be turned into UTF-16, so the write fails and
    // the file is left exactly as it was.
    EXPECT_FALSE(platform::WriteRegistryValue(HKEY_LOCAL_MACHINE, "K", "B",
                                              RegistryValue{false, 0, "\xC3("}));
    EXPECT_EQ(ReadFile(Hive()), hive);
    // A trailing odd byte means the hive does not decode whole; even a delete is refused so the
    // file is not rewritten, yet reading still finds A.
    WriteFile(Hive(), hive + "\xD8");
    EXPECT_FALSE(platform::WriteRegistryValue(HKEY_LOCAL_MACHINE, "K", "A", std::nullopt));
    EXPECT_EQ(ReadFile(Hive()), hive + "\xD8");
    EXPECT_EQ(Read("K", "A"), "1");
}

} // namespace
