/*
 * Checks the profile reader and writer against one file, At("test.ini"), in the fixture's root
 * folder. Each test first writes raw bytes with WriteFile, then calls GetPrivateProfileString,
 * GetPrivateProfileInt, WritePrivateProfileString or WritePrivateProfileEdits. It then compares
 * the values read, or the exact bytes ReadFile returns. A write that is refused must return 0 and
 * leave the file byte for byte as it was. A write that succeeds may change only the line it
 * concerns, and keeps any byte order mark and the file's encoding.
 */
#include "platform/PrivateProfile.h"
#include "tests/support/MarkedText.h"
#include "tests/support/RootFixture.h"

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;

namespace {

class PrivateProfile : public RootFixture {
protected:
    std::string File() const { return At("test.ini"); }
    // "<default>" is passed as the fallback, so a missing key reads as that text, not as an empty
    // string, and an empty value stays distinguishable.
    std::string Get(const std::string& section, const std::string& key) const {
        return GetPrivateProfileString(section, key, "<default>", File());
    }
};

// Matching ignores case: "GENERAL" finds [General], "name" finds "Name", and "dup" and "DUP" are
// the same key, so the first wins. Blanks around key and value are trimmed, and a matching quote
// pair is removed. The later [general] header is a second copy of the section, and its lines are
// never seen.
TEST_F(PrivateProfile, ReadsTheWayProfilesAreRead) {
    WriteFile(File(), "orphan=before any section\r\n"
                      "[General]\r\n"
                      "  Name  =  spaced value  \r\n"
                      "Quoted=\"  kept blanks \"\r\n"
                      "Single='x'\r\n"
                      "NoEquals line\r\n"
                      "dup=first\r\n"
                      "DUP=second\r\n"
                      "[general]\r\n"
                      "Only=in the duplicate section\r\n"
                      "[Other]\r\n"
                      "Name=other\r\n");
    struct {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"blanks around", "General", "name", "spaced value"},
        {"quotes keep blanks", "GENERAL", "Quoted", "  kept blanks "},
        {"single quote pair", "General", "Single", "x"},
        {"first duplicate wins", "General", "Dup", "first"},
        {"line before any section", "General", "orphan", "<default>"},
        {"line without equals", "General", "NoEquals line", "<default>"},
        {"duplicate section ignored", "General", "Only", "<default>"},
        {"other section", "Other", "Name", "other"},
        {"missing section", "Missing", "Name", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.name;
}

// end[0] is printed as a number because the line end itself is invisible in a failure message.
TEST_F(PrivateProfile, AcceptsEveryLineEnd) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        WriteFile(File(), std::string("[S]") + end + "A=1" + end + "B=2" + end);
        EXPECT_EQ(Get("S", "A"), "1") << "line end " << int(end[0]);
        EXPECT_EQ(Get("S", "B"), "2") << "line end " << int(end[0]);
    }
}

// The length 14 is given explicitly because the literal holds a zero byte, which would otherwise
// end the string: 5 for "[S]\r\n", 2 for "A=", 5 value bytes and 2 for "\r\n".
TEST_F(PrivateProfile, SurvivesBinaryBytesAndHugeLines) {
    std::string binary("[S]\r\nA=\x01\x02\xff\x00z\r\n", 14);
    WriteFile(File(), binary + std::string(1 << 19, 'x') + "\r\nB=after\r\n");
    EXPECT_EQ(Get("S", "A"), std::string("\x01\x02\xff\x00z", 5));
    EXPECT_EQ(Get("S", "B"), "after");
    ASSERT_NE(WritePrivateProfileString("S", "C", "new", File()), 0);
    EXPECT_EQ(Get("S", "A"), std::string("\x01\x02\xff\x00z", 5));
    // The expected size is the binary text, plus the 2^19 x's, plus 11 for "\r\nB=after\r\n", plus
    // 7 for the new "C=new\r\n". So C is appended after B, and nothing else is rewritten.
    EXPECT_EQ(ReadFile(File()).size(), binary.size() + (1 << 19) + 11 + 7);
}

// Blanks before the digits are skipped, and text after them is dropped. Text with no digits gives
// 0, not the default. An empty value or a missing key gives the default, 9.
TEST_F(PrivateProfile, NumbersTakeTheLeadingWholeNumber) {
    WriteFile(File(), "[S]\nA=-42\nB= 17 apples\nC=apples\nD=\nE=+5\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "A", 9, File()), -42);
    EXPECT_EQ(GetPrivateProfileInt("S", "B", 9, File()), 17);
    EXPECT_EQ(GetPrivateProfileInt("S", "C", 9, File()), 0);
    EXPECT_EQ(GetPrivateProfileInt("S", "D", 9, File()), 9);
    EXPECT_EQ(GetPrivateProfileInt("S", "E", 9, File()), 5);
    EXPECT_EQ(GetPrivateProfileInt("S", "Missing", 9, File()), 9);
}

// An overwrite keeps the line's "\n" ending but takes the key's spelling from the call
// ("a=changed"). A new key goes after the section's last key line, before the blank line, with
// "\r\n". A new section is appended at the end of the file. Leading and trailing blanks are kept
// by quoting the value. Deleting S's A leaves T's A alone.
TEST_F(PrivateProfile, WritesChangeOnlyTheirOwnLine) {
    const std::string original = "; comment\n[S]\nA=1\n\n[T]\nA=2\nstray text\n";
    WriteFile(File(), original);
    ASSERT_NE(WritePrivateProfileString("S", "a", "changed", File()), 0);
    ASSERT_NE(WritePrivateProfileString("S", "New", "added", File()), 0);
    ASSERT_NE(WritePrivateProfileString("U", "X", " padded ", File()), 0);
    EXPECT_EQ(ReadFile(File()), "; comment\n[S]\na=changed\nNew=added\r\n\n[T]\nA=2\nstray text\n"
                                "[U]\r\nX=\" padded \"\r\n");
    EXPECT_EQ(Get("U", "X"), " padded ");
    ASSERT_NE(WritePrivateProfileString("S", "A", std::nullopt, File()), 0);
    EXPECT_EQ(Get("S", "A"), "<default>");
    EXPECT_EQ(Get("T", "A"), "2");
}

// Every file left in the root folder is searched, so no temporary or backup copy may still hold
// the overwritten value.
TEST_F(PrivateProfile, NoOldTextLingersBesideTheFile) {
    ASSERT_NE(WritePrivateProfileString("S", "Secret", "first", File()), 0);
    ASSERT_NE(WritePrivateProfileString("S", "Secret", "second", File()), 0);
    ASSERT_NE(WritePrivateProfileString("S", "Other", "x", File()), 0);
    for (const auto& entry : std::filesystem::directory_iterator(root_.Path()))
        EXPECT_EQ(ReadFile(entry.path()).find("first"), std::string::npos) << entry.path();
    EXPECT_EQ(Get("S", "Secret"), "second");
}

// Many edits land as one change of the file, made as the single writes make them; one edit that
// cannot be stored keeps all of them out.
TEST_F(PrivateProfile, EditsLandTogetherOrNotAtAll) {
    WriteFile(File(), "[S]\nA=1\nB=2\n");
    std::vector<platform::ProfileEdit> edits{{"S", "A", "changed"},
                                             {"S", "B", std::nullopt},
                                             {"T", "C", " padded "},
                                             {"S", "A", "last"}};
    // Edits apply in order: A becomes "changed" and then "last", B's line goes, and section T is
    // added at the end.
    ASSERT_NE(platform::WritePrivateProfileEdits(edits, File()), 0);
    EXPECT_EQ(ReadFile(File()), "[S]\nA=last\n[T]\r\nC=\" padded \"\r\n");

    // The batch is refused as a whole and the file stays unchanged, even though the first four
    // edits are valid.
    edits.push_back({"S", "D", "x\nInjected=1"});
    std::string reason;
    EXPECT_EQ(platform::WritePrivateProfileEdits(edits, File(), &reason), 0);
    EXPECT_EQ(reason, "a name or value that the file cannot hold");
    EXPECT_EQ(ReadFile(File()), "[S]\nA=last\n[T]\r\nC=\" padded \"\r\n");
}

TEST_F(PrivateProfile, RemovingAKeyRemovesItsDuplicatesToo) {
    WriteFile(File(), "[S]\nA=1\nA=2\nB=3\n");
    ASSERT_NE(WritePrivateProfileString("S", "A", std::nullopt, File()), 0);
    EXPECT_EQ(Get("S", "A"), "<default>");
    EXPECT_EQ(Get("S", "B"), "3");
}

// Each of these would be read back as something else, such as a new line, a different key or a
// header. Every one must fail, and the file must stay unchanged.
TEST_F(PrivateProfile, RefusesWhatWouldNotReadBack) {
    struct {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"line break in the value", "S", "A", "x\r\nInjected=1"},
        {"\"=\" in the key", "S", "A=B", "x"},
        {"\"]\" in the section", "S]", "A", "x"},
        {"key that reads as a section header", "S", "[T]", "x"},
        {"key that begins with \"[\"", "S", "[A", "x"},
    };
    WriteFile(File(), "[S]\nA=1\n");
    for (const auto& c : cases)
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, File()), 0) << c.name;
    EXPECT_EQ(ReadFile(File()), "[S]\nA=1\n");
}

// Values of every section, the first one's header on the first line, written with Windows line
// ends as Notepad saves them.
const std::string kMarkedSettings = "[General]\r\n"
                                    "Path=C:\\old\r\n"
                                    "Dup=1\r\n"
                                    "dup=2\r\n"
                                    "\r\n"
                                    "[Other]\r\n"
                                    "Name=x\r\n";

// Marked(mark, text) gives the bytes of the text as stored under that mark. Reads must match the
// unmarked case, including the first-duplicate rule for Dup.
TEST_F(PrivateProfile, ReadsFilesWithAByteOrderMark) {
    for (const auto& mark : kMarks) {
        WriteFile(File(), Marked(mark.mark, kMarkedSettings));
        EXPECT_EQ(Get("General", "Path"), "C:\\old") << mark.name;
        EXPECT_EQ(Get("General", "Dup"), "1") << mark.name;
        EXPECT_EQ(Get("Other", "Name"), "x") << mark.name;
        EXPECT_EQ(Get("Other", "Path"), "<default>") << mark.name;
    }
}

// An overwrite takes the spelling "PATH" from the call. A new key lands before the blank line. A
// deletion removes both Dup and dup.
TEST_F(PrivateProfile, WritesKeepTheByteOrderMarkAndEveryOtherByte) {
    const std::vector<MarkedWrite> cases = {
        {"overwrite in the first section", "general", "PATH", "C:\\new",
         "[General]\r\nPATH=C:\\new\r\nDup=1\r\ndup=2\r\n\r\n[Other]\r\nName=x\r\n"},
        {"new key in the first section", "General", "New", "1",
         "[General]\r\nPath=C:\\old\r\nDup=1\r\ndup=2\r\nNew=1\r\n\r\n[Other]\r\nName=x\r\n"},
        {"delete every copy", "General", "Dup", std::nullopt,
         "[General]\r\nPath=C:\\old\r\n\r\n[Other]\r\nName=x\r\n"},
        {"second section", "Other", "Name", "y",
         "[General]\r\nPath=C:\\old\r\nDup=1\r\ndup=2\r\n\r\n[Other]\r\nName=y\r\n"},
        {"new section", "Third", "Key", " padded ",
         kMarkedSettings + "[Third]\r\nKey=\" padded \"\r\n"},
    };
    // A deleted key must read back as the fallback.
    CheckWritesWithEachMark(File(), kMarkedSettings, cases, [&](const MarkedWrite& c) {
        ASSERT_NE(WritePrivateProfileString(c.section, c.key, c.value, File()), 0);
        EXPECT_EQ(Get(c.section, c.key), c.value.value_or("<default>"));
    });
}

// The file stays UTF-16LE. The character beyond the basic plane is written as a surrogate pair,
// low byte first, and substr(2) drops the middle piece's two-byte mark.
TEST_F(PrivateProfile, Utf16FilesTakeEveryCharacter) {
    WriteFile(File(), Marked(Mark::Utf16Le, "[S]\r\n"));
    ASSERT_NE(WritePrivateProfileString("S", "A", "Z\u00fcrich \U0001F600", File()), 0);
    EXPECT_EQ(ReadFile(File()), Marked(Mark::Utf16Le, "[S]\r\nA=Z") + std::string("\xFC\0", 2) +
                                    Marked(Mark::Utf16Le, "rich ").substr(2) +
                                    std::string("\x3D\xD8\x00\xDE\r\0\n\0", 8));
    EXPECT_EQ(Get("S", "A"), "Z\u00fcrich \U0001F600");
}

// Each case has text that cannot convert between UTF-8 and UTF-16: a bad byte, a cut-off sequence,
// an encoded surrogate, a lone surrogate already in the file, or an odd byte count. The write is
// refused, the file stays as written, and A still reads "1".
TEST_F(PrivateProfile, RefusesWritesThatAUtf16FileCannotHold) {
    const std::string settings = Marked(Mark::Utf16Le, "[S]\r\nA=1\r\n");
    struct {
        const char* name;
        std::string file;
        const char* key;
        const char* value;
    } cases[] = {
        {"value that is not UTF-8", settings, "B", "\xFF"},
        {"key that is not UTF-8", settings, "\xC3", "1"},
        {"surrogate written as UTF-8", settings, "B", "\xED\xA0\x80"},
        {"lone surrogate in the file", settings + std::string("B\0=\0\0\xD8\r\0\n\0", 10), "A",
         "2"},
        {"odd last byte in the file", settings + "x", "A", "2"},
        {"lone big-endian surrogate",
         Marked(Mark::Utf16Be, "[S]\r\nA=1\r\nB=") + std::string("\xDC\0", 2), "A", "2"},
    };
    for (const auto& c : cases) {
        WriteFile(File(), c.file);
        EXPECT_EQ(WritePrivateProfileString("S", c.key, c.value, File()), 0) << c.name;
        EXPECT_EQ(ReadFile(File()), c.file) << c.name;
        EXPECT_EQ(Get("S", "A"), "1") << c.name;
    }
}

// Unlike UTF-16, a UTF-8 marked file takes the value's bytes as given, even when they are not
// valid UTF-8.
TEST_F(PrivateProfile, Utf8MarkedFilesKeepTheValuesBytes) {
    WriteFile(File(), Marked(Mark::Utf8, "[S]\r\n"));
    ASSERT_NE(WritePrivateProfileString("S", "A", "\xFF\xC3", File()), 0);
    EXPECT_EQ(ReadFile(File()), Marked(Mark::Utf8, "[S]\r\nA=\xFF\xC3\r\n"));
    EXPECT_EQ(Get("S", "A"), "\xFF\xC3");
}

// A folder at the file's path reads as empty, and a write to it fails and leaves the folder. A
// write into folders that do not exist fails too, rather than creating them.
TEST_F(PrivateProfile, MissingUnreadableOrFolderFilesReadAsEmpty) {
    EXPECT_EQ(Get("S", "A"), "<default>");
    std::filesystem::create_directories(File());
    EXPECT_EQ(Get("S", "A"), "<default>");
    EXPECT_EQ(WritePrivateProfileString("S", "A", "1", File()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    EXPECT_EQ(WritePrivateProfileString("S", "A", "1", At("no/such/folder/x.ini")), 0);
}

} // namespace
