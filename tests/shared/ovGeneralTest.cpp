/*
 * Checks the shared general helpers against a throwaway root: whether a process is alive,
 * fixed-size byte copies, starting the configured helper program (with root refusing programs that
 * files others can change name), handing files and links to the desktop opener, the stored
 * update-information date, and the day-number date tools. The General fixture supplies a reader
 * for the day's trace file, a setter for file times and the registry key under which update dates
 * are kept. Each test builds its files under the fixture root through At, then reads the outcome
 * back from the trace, the registry, recorded message boxes or the event log.
 */
#include "shared/ovGeneral.h"
#include "platform/FileStatus.h"
#include "shared/CSettings.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/modReg2Ini.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DateTools.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RootFixture.h"

#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

class General : public RootFixture {
protected:
    // The trace file is named from today's date, so a test that starts before midnight and reads
    // after it looks for the wrong file.
    std::string TraceText() const {
        return ReadFile(At("trace/") + "shared_tests." + DateTools::TodayText() + ".log");
    }
    // Sets the access and modification times to the same value; the ASSERT only ends this helper,
    // not the calling test.
    void SetFileTime(const std::string& path, std::time_t time) {
        utimbuf times{time, time};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
    // Key under which the update-information date is stored in the user's hive.
    const std::string key_ = "SOFTWARE\\Orvanta\\Zelvane v1";
};

TEST_F(General, IsProcessRunningTellsLiveFromEnded) {
    EXPECT_TRUE(IsProcessRunning(getpid()));
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Reaping the child removes its zombie, so its pid no longer names any process when it is
    // checked.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsProcessRunning(child));
    // Pid 0 is not taken as a running process.
    EXPECT_FALSE(IsProcessRunning(0));
}

TEST_F(General, CopyStringToByteArrayCutsAndZeroFills) {
    // Every byte starts as 0xAA, so any byte the copy leaves alone would show up in the counts
    // below.
    std::vector<unsigned char> bytes(64, 0xAA);
    CopyStringToByteArray(bytes, "abc");
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "abc");
    // Three bytes hold the text and the other 64 - 3 = 61 are zeroed.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 61);
    // A 70-character string is cut to the 64 bytes, leaving no room for a terminating zero.
    CopyStringToByteArray(bytes, std::string(70, 'x'));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'x'), 64);
}

TEST_F(General, LaunchSignwell2TracesAMissingProgramWithBalancedIndentation) {
    // Level 10 and a trace path under the root make the function's trace land in the file that
    // TraceText reads.
    CoreTools::SetDebugLevel(10);
    CoreTools::SetDebugPath(At("trace/"));
    LaunchSignwell2();
    // This line is written with no indent of its own, so its single leading space shows that the
    // function's nested lines put the indentation back to where it began.
    WriteDebugLog("after", 10, IndentNone);
    std::string program = At("opt/common/Veltrane Shared/Signwell/Signwell2");
    std::string trace = TraceText();
    // Each expected line, with its CRLF ending, is searched for anywhere in the trace; their order
    // is not checked.
    for (const std::string& line : std::vector<std::string>{
             " Start ovGeneral:LaunchSignwell2\r\n", "     Read Override from Registry? :\r\n",
             "     No Reg Override so Checking folder location\r\n",
             "     Looking for " + program + "\r\n",
             " Exit ovGeneral:LaunchSignwell2 - Couldn't find Signwell.exe\r\n", " after\r\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << trace;
}

TEST_F(General, LaunchSignwell2StartsTheConfiguredProgramAndWaits) {
    RegSetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Utils\\Signwell v2", "AppLocation",
                 At("sw"), "");
    // The script sleeps 0.3 s before writing its marker, so a marker that is already there when
    // the call returns shows that the call waited for the program to end.
    WriteFile(At("sw/Signwell2"),
              "#!/bin/sh\nsleep 0.3\necho ran > \"$(dirname \"$0\")/marker\"\n");
    // owner_all gives the owner read, write and execute, making the script runnable.
    std::filesystem::permissions(At("sw/Signwell2"), std::filesystem::perms::owner_all);
    LaunchSignwell2();
    EXPECT_EQ(ReadFile(At("sw/marker")), "ran\n");
}

// Root starts no program that a file which others can change names, and says why; any other
// user starts it, with no more rights than that user's own.
TEST_F(General, RootStartsNoProgramThatOthersCouldHaveNamed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    RegSetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Utils\\Signwell v2", "AppLocation",
                 At("sw"), "");
    WriteFile(At("sw/Signwell2"), "#!/bin/sh\necho ran > \"$(dirname \"$0\")/marker\"\n");
    std::filesystem::permissions(At("sw/Signwell2"), std::filesystem::perms::owner_all);
    std::string folder = At("var/lib/Orvanta/Utils/Signwell v2");
    // 02775 leaves the folder group-writable, which is what makes root refuse the programs its
    // Settings.ini names.
    ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
    // The event log folder must exist for the refusal to be logged and counted.
    std::filesystem::create_directories(LogFolder());
    MessageBoxRecorder boxes;

    EXPECT_EQ(LaunchSignwell2(), SignwellLaunch::Refused);
    const std::string refusal = "The programs that \"" + folder +
                                "/Settings.ini\" names are not started: Zelvane runs as root, and "
                                "other users can change that file (the folder \"" +
                                folder + "\" is writable by the group root)";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{refusal});
    EXPECT_EQ(CountLogLines(refusal), 1);
    EXPECT_FALSE(std::filesystem::exists(At("sw/marker")));
    // A child that becomes nobody gets no refusal for the same file, since only root refuses.
    EXPECT_TRUE(InChild(
        [&] { return BecomeNobody() && RefusalOfProgramsIn(folder + "/Settings.ini").empty(); }));
    // 02755 takes the group's write permission away, so the same call now starts the program.
    ASSERT_EQ(chmod(folder.c_str(), 02755), 0);
    EXPECT_EQ(LaunchSignwell2(), SignwellLaunch::Started);
    EXPECT_EQ(ReadFile(At("sw/marker")), "ran\n");

    // Root's file names the utility, but a member may change the utility itself.
    std::filesystem::remove(At("sw/marker"));
    // The folder holding the utility now belongs to another user, who could replace the utility
    // even though root's file names it.
    ASSERT_EQ(chown(At("sw").c_str(), kOtherMember, kOtherMember), 0);
    // Earlier boxes are cleared so the next refusal is the only text recorded.
    boxes.shown.clear();
    EXPECT_EQ(LaunchSignwell2(), SignwellLaunch::Refused);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // Only the start of the message is pinned; the text after the first sentence is left open.
    EXPECT_TRUE(boxes.Texts()[0].starts_with(
        "The program \"" + At("sw/Signwell2") +
        "\" (owner root) is not started as root: the folder \"" + At("sw") +
        "\" belongs to the user " + platform::UserName(kOtherMember) + ". "))
        << boxes.Texts()[0];
    EXPECT_EQ(CountLogLines(boxes.Texts()[0]), 1);
    EXPECT_FALSE(std::filesystem::exists(At("sw/marker")));
}

// An executable file is started itself; anything else goes to the desktop's opener.
TEST_F(General, ShellExecuteAndWaitStartsProgramsAndOpensEverythingElse) {
    // The fake opener records each start and its arguments: the executable is started directly,
    // while the document and the URL each start xdg-open with that item as its argument.
    FakeDesktopOpener();
    std::string program = Script("tool");
    std::string document = At("notes.rtf");
    WriteFile(document, "{\\rtf1 notes}");
    ShellExecuteAndWait(program, true);
    ShellExecuteAndWait(document, true);
    ShellExecuteAndWait("https://example.invalid/page", true);
    EXPECT_EQ(Record(),
              (std::vector<std::string>{"start tool", "start xdg-open", "arg " + document,
                                        "start xdg-open", "arg https://example.invalid/page"}));
}

TEST_F(General, UpdateInformationIsNewerUntilItsDateIsStored) {
    std::string file = At("opt/UPDATES.RTF");
    // With no file there, nothing counts as newer.
    EXPECT_FALSE(IsUpdateInformationNewer(file, key_));
    WriteFile(file, "{\\rtf1 notes}");
    // 1700000000 seconds after the epoch is 2023-11-14T22:13:20 UTC, the text expected below.
    SetFileTime(file, 1700000000);
    EXPECT_TRUE(IsUpdateInformationNewer(file, key_));
    StoreUpdateInformationFileDate(file, key_);
    EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, key_, "UpdateInformationFileDateUTC", ""),
              "2023-11-14T22:13:20");
    EXPECT_FALSE(IsUpdateInformationNewer(file, key_));
    // One second later counts as newer again, so dates are compared to the second.
    SetFileTime(file, 1700000001);
    EXPECT_TRUE(IsUpdateInformationNewer(file, key_));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile())); // the date lives in the user's hive
}

TEST_F(General, TheStoredDateIsUniversalTime) {
    // One hour ahead of UTC, written as a POSIX zone rule so that no zone database is needed.
    setenv("TZ", "XYZ-1", 1);
    // tzset makes mktime below use the zone just set.
    tzset();
    std::string file = At("UPDATES.RTF");
    WriteFile(file, "x");
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 31;
    local.tm_hour = 9;
    local.tm_min = 5;
    // -1 leaves it to mktime to decide whether daylight saving applies; this zone has none.
    local.tm_isdst = -1;
    SetFileTime(file, mktime(&local));
    StoreUpdateInformationFileDate(file, key_);
    // 09:05 local in a zone one hour ahead of UTC is stored as 08:05 UTC.
    EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, key_, "UpdateInformationFileDateUTC", ""),
              "2024-01-31T08:05:00");
    // The zone is put back so later tests use the machine's own.
    unsetenv("TZ");
    tzset();
}

TEST(DateTools, DayNumbersAndIsoText) {
    // Day 0 is 1899-12-30, and 2024-01-31 is day 45322 counted from it.
    EXPECT_EQ(DateTools::FormatDay(0), "1899-12-30");
    EXPECT_EQ(DateTools::CivilToDay({2024, 1, 31}), 45322);
    // 32700 seconds is 9 × 3600 + 5 × 60, that is 09:05:00.
    EXPECT_EQ(FormatIsoDateTime({45322, 32700.0f}), "2024-01-31T09:05:00");
    auto stamp = DateTools::ParseIsoStamp("2024-01-31T09:05:00");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->Day, 45322);
    EXPECT_EQ(stamp->Seconds, 32700.0f);
    // Both a day-first order and month 13 are rejected.
    EXPECT_FALSE(DateTools::ParseIsoStamp("31/01/2024 09:05:00"));
    EXPECT_FALSE(DateTools::ParseIsoStamp("2024-13-01T00:00:00"));
}

TEST(DateTools, TheDatePickersStartValues) {
    // 45000 s is 12 × 3600 + 1800, giving 12:30; 25200.5 s is 7 × 3600 plus half a second, which
    // does not show.
    EXPECT_EQ(DateTools::FormatSeconds(45000, 4), "12:30");
    EXPECT_EQ(DateTools::FormatSeconds(25200.5, 4), "07:00");
    // The whole part of 36526.5 is the day, and the half day is 43200 seconds.
    DayTimeRecord date = DateTools::ResolveDate(36526.5);
    EXPECT_EQ(date.Day, 36526);
    EXPECT_EQ(date.Seconds, 43200.0f);
    // Turning each stamp into total seconds lets the comparisons work even if midnight falls
    // between the readings.
    auto total = [](DayTimeRecord stamp) { return stamp.Day * 86400.0 + stamp.Seconds; };
    double before = total(DateTools::TimeToStamp(std::time(nullptr), false));
    // A zero date resolves to the current time, so it must fall between the two readings taken
    // around it.
    date = DateTools::ResolveDate(0); // no date: now
    double after = total(DateTools::TimeToStamp(std::time(nullptr), false));
    EXPECT_GE(total(date), before);
    EXPECT_LE(total(date), after);
}

} // namespace
