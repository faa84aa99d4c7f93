#include "shared/EventLog.h"
#include "platform/Credentials.h"
#include "platform/Locations.h"
#include "platform/RegistryHive.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/FileTools.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

#include <regex>

namespace {

using EventLog = RootFixture;

TEST_F(EventLog, WritesTimeStampTabMessageAndCrLf) {
    std::filesystem::create_directories(LogFolder());
    WriteToLogFile("Zelvane is starting up");
    WriteToLogFile("\r\n");
    WriteToLogFile("Configuration Loaded\r\n");
    std::regex layout("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tZelvane is starting up\r\n"
                      "\r\n"
                      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tConfiguration Loaded\r\n\r\n");
    EXPECT_TRUE(std::regex_match(ReadFile(LogFile()), layout)) << ReadFile(LogFile());
}

// Text from the settings or a runner's data may hold any byte: none but the line ends that the
// log writes itself may cut, add or hide a line.
TEST_F(EventLog, ControlBytesAreWrittenVisibly) {
    std::filesystem::create_directories(LogFolder());
    struct Case {
        const char* name;
        std::string message;
        std::string written; // after the time stamp and TAB
    };
    const Case cases[] = {
        {"NUL", std::string("one\0two", 7), "one^@two\r\n"},
        {"CR and LF inside", "forged\rline\nnext", "forged^Mline^Jnext\r\n"},
        {"TAB, ESC and DEL", "a\tb\x1b[31mc\x7f", "a^Ib^[[31mc^?\r\n"},
        {"a lone CR at the end", "end\r", "end^M\r\n"},
        {"CR LF at the end", "Configuration Loaded\r\n", "Configuration Loaded\r\n\r\n"},
        {"text and bytes above 127", "caf\xc3\xa9 ^", "caf\xc3\xa9 ^\r\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(LogFile());
        WriteToLogFile(c.message);
        std::string text = ReadFile(LogFile());
        EXPECT_EQ(text.substr(text.find('\t') + 1), c.written) << c.name;
    }
}

TEST_F(EventLog, NamesTheFileByTodayInTheConfiguredFolder) {
    WriteFile(SettingsFile(), "[General]\nLogLocation=" + At("elsewhere") + "\n");
    std::filesystem::create_directories(At("elsewhere"));
    WriteToLogFile("moved");
    EXPECT_TRUE(std::regex_match(DateTools::TodayText(), std::regex("20\\d{6}")));
    EXPECT_NE(ReadFile(At("elsewhere/" + DateTools::TodayText() + ".log")).find("\tmoved\r\n"),
              std::string::npos);
}

TEST(EventLogFile, NamesTheDayAsYearMonthDay) {
    EXPECT_EQ(DayText(1), "18991231");
    EXPECT_EQ(DayText(36526), "20000101");
    EXPECT_EQ(LogFilePath("/var/logs", DayText(45322)), "/var/logs/20240131.log");
}

TEST_F(EventLog, AMissingFolderLosesTheLineButNothingElse) {
    WriteToLogFile("lost");
    EXPECT_FALSE(std::filesystem::exists(LogFolder()));
}

// A member leads the day's log or trace towards a file that only root may write, or silences it:
// through her link in a log folder of her own, in a new log folder of hers that takes the old
// one's place, through her link in place of the log folder, her link to a missing file or to
// /dev/null at the day's name, or root's own link (the administrator's credentials link) that she
// moved from the shared configuration to the day's name. Root's log writes nothing where a link
// leads: what stands at the day's name is moved aside and the log goes on, or, for a link in place
// of the folder, the trace says once which file was not written and why.
TEST_F(EventLog, NoMemberLeadsRootsLogIntoAnotherFileOrSilencesIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    const std::string today = DateTools::TodayText() + ".log";
    const std::string rootsFolder = At("root's");
    const std::string rootsFile = rootsFolder + "/" + today;
    const std::string missing = At("open/missing");
    const std::string rootsLink = At("etc/zelvane/credentials");
    const std::string traceFolder = At("trace/");
    std::string program = platform::ProgramFileName();
    const std::string traceFile = traceFolder + program.substr(0, program.rfind('.')) + "." + today;
    auto asMember = [](const std::function<bool()>& body) {
        return InChild([&] { return BecomeUser(kOtherMember, {kTestGroup}) && body(); });
    };
    auto linkTo = [](const std::string& target, const std::string& place) {
        return [target, place] { return symlink(target.c_str(), place.c_str()) == 0; };
    };
    struct Case {
        const char* name;
        std::string logFolder; // LogLocation
        std::function<bool()> plant;
        bool goesOn;        // else the trace says that the day's log is not written
        bool trace = false; // the link stands at the trace's name
    };
    const std::string ownFolder = At("own logs"); // a folder of the member's
    const std::string ownLog = ownFolder + "/" + today;
    for (const Case& c : {
             Case{"her link in a log folder of her own", ownFolder, linkTo(rootsFile, ownLog),
                  true},
             Case{"her new log folder in the old one's place", LogFolder(),
                  [&] {
                      return rename(LogFolder().c_str(), (LogFolder() + ".old").c_str()) == 0 &&
                             mkdir(LogFolder().c_str(), 0755) == 0 &&
                             symlink(rootsFile.c_str(), LogFile().c_str()) == 0;
                  },
                  true},
             Case{"her link in place of the log folder", LogFolder(),
                  [&] {
                      return rename(LogFolder().c_str(), (LogFolder() + ".old").c_str()) == 0 &&
                             symlink(rootsFolder.c_str(), LogFolder().c_str()) == 0;
                  },
                  false},
             Case{"her link to a missing file", LogFolder(), linkTo(missing, LogFile()), true},
             Case{"her link to /dev/null", LogFolder(), linkTo("/dev/null", LogFile()), true},
             Case{"root's link that she moved to the day's name", LogFolder(),
                  [&] { return rename(rootsLink.c_str(), LogFile().c_str()) == 0; }, true},
             Case{"her link to a missing file at the trace's name", LogFolder(),
                  linkTo(missing, traceFile), true, true},
             Case{"her link to root's file at the trace's name", LogFolder(),
                  linkTo(rootsFile, traceFile), true, true},
         }) {
        for (const std::string& folder :
             {ownFolder, LogFolder(), LogFolder() + ".old", At("etc"), traceFolder})
            std::filesystem::remove_all(folder);
        MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"));
        MachineWideFolder(LogFolder());
        MachineWideFolder(At("etc/zelvane"));
        MachineWideFolder(traceFolder);
        MachineWideFolder(At("open"), 0777);
        std::filesystem::create_directories(ownFolder);
        ASSERT_EQ(chown(ownFolder.c_str(), kOtherMember, kOtherMember), 0);
        WriteFile(SettingsFile(), "[General]\nLogLocation=" + c.logFolder + "\n");
        WriteFile(rootsFile, "kept\n");
        ASSERT_EQ(chmod(rootsFolder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(rootsFile.c_str(), 0600), 0);
        std::filesystem::create_symlink(rootsFile, rootsLink);
        ASSERT_TRUE(asMember(c.plant)) << c.name;
        CoreTools::SetDebugPath(traceFolder);

        ASSERT_TRUE(InChild([] { // a process of its own: a refusal is said once per process
            CoreTools::SetDebugLevel(5);
            WriteToLogFile("x; id > /tmp/p; #");
            WriteToLogFile("again");
            WriteDebugLog("again", 1, IndentNone);
            return true;
        })) << c.name;
        EXPECT_EQ(ReadFile(rootsFile), "kept\n") << c.name;
        EXPECT_FALSE(std::filesystem::exists(missing)) << c.name;
        const std::string log = c.logFolder + "/" + today;
        const std::string written = c.trace ? traceFile : log;
        const std::string trace = ReadFile(traceFile);
        if (c.goesOn) {
            struct stat info {};
            EXPECT_TRUE(lstat(written.c_str(), &info) == 0 && S_ISREG(info.st_mode)) << c.name;
            EXPECT_NE(ReadFile(written).find("again\r\n"), std::string::npos) << c.name;
            EXPECT_NE(ReadFile(log).find("\tagain\r\n"), std::string::npos) << c.name;
            EXPECT_EQ(Occurrences(trace, "is not written"), 0u) << c.name << "\n" << trace;
        } else {
            EXPECT_EQ(Occurrences(trace, "The file " + log +
                                             " is not written: a link that another user made"),
                      1u)
                << c.name << "\n"
                << trace;
        }
    }
}

// Root makes the folders that it writes in (the log folder, the trace's, the credentials' and
// the machine hive's) only through links that a writer follows: a member's link to a folder of
// hers, in a folder of the group, in place of a folder on the way leads root to make nothing where
// it points, while root's own link in a folder that only root writes is followed, and the folder
// made where it leads.
TEST_F(EventLog, FoldersAreMadeOnlyWhereAWriterGoes) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    struct Maker {
        const char* name;
        std::string link;   // where the link stands, in the root
        std::string folder; // what is made, below the link
        std::function<void(const std::string& folder)> make;
    };
    for (const Maker& m : {
             Maker{"the log folder", "logs", "Logs",
                   [](const std::string& folder) { FileTools::CreateFolder(folder); }},
             Maker{"the trace's folder", "logs", "trace",
                   [](const std::string& folder) {
                       CoreTools::SetDebugPath(folder + "/");
                       CoreTools::SetDebugLevel(5);
                       WriteDebugLog("traced", 1, IndentNone);
                   }},
             Maker{"the credentials' folder", "etc", "zelvane",
                   [](const std::string&) {
                       platform::WriteCredential("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta", "pw");
                   }},
             Maker{"the machine hive's folder", "etc", "zelvane",
                   [](const std::string&) {
                       platform::WriteRegistryValue(platform::HKEY_LOCAL_MACHINE,
                                                    "SOFTWARE\\Orvanta", "DebugMode",
                                                    platform::RegistryValue{true, 10, ""});
                   }},
         }) {
        for (uid_t linkOwner : {kOtherMember, uid_t{0}}) {
            const bool followed = linkOwner == 0;
            std::filesystem::remove(At(m.link));
            std::filesystem::remove_all(At("theirs"));
            MachineWideFolder(At("theirs"), 0777);
            MachineWideFolder(root_.Path(), followed ? 02755 : 02775);
            ASSERT_TRUE(PlantLink(At("theirs"), At(m.link), linkOwner)) << m.name;

            ASSERT_TRUE(InChild([&] {
                m.make(At(m.link + "/" + m.folder));
                return true;
            })) << m.name;
            EXPECT_EQ(std::filesystem::is_directory(At("theirs/" + m.folder)), followed)
                << m.name << ", link of " << linkOwner;
            EXPECT_TRUE(std::filesystem::is_symlink(At(m.link))) << m.name;
        }
    }
}

} // namespace
