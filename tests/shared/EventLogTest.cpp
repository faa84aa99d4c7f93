#include "shared/EventLog.h"
#include "platform/Credentials.h"
#include "platform/FileStatus.h"
#include "platform/Locations.h"
#include "platform/RegistryHive.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/FileTools.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootFixture.h"

#include <fcntl.h>
#include <functional>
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
// in a new log folder of hers that takes the old one's place, through her link in place of the
// log folder, her link to a missing file or to /dev/null at the day's name, or root's own link
// (the administrator's credentials link) that she moved from the shared configuration to the
// day's name (a log folder of her own root does not take at all, below). Root's log writes
// nothing where a link leads: what stands at the day's name is moved aside and the log goes on,
// or, for a link in place of the folder, the trace says once which file was not written and why.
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
    for (const Case& c : {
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
             {LogFolder(), LogFolder() + ".old", At("etc"), traceFolder})
            std::filesystem::remove_all(folder);
        MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"));
        MachineWideFolder(LogFolder());
        MachineWideFolder(At("etc/zelvane"));
        MachineWideFolder(traceFolder);
        MachineWideFolder(At("open"), 0777);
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

// Root takes the log folder from the settings only where nobody else can change the settings
// file or that folder: otherwise the log goes to its default folder and the refusal says why.
// Any other user's log goes where the settings say.
TEST_F(EventLog, RootTakesTheLogFolderOnlyFromWhatOthersCannotChange) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a member";
    const std::string configuration = At("var/lib/Orvanta/Zelvane v1");
    const std::string chosen = At("chosen");
    const std::string group = platform::GroupName(kTestGroup);
    const std::string lock =
        "; an administrator locks the configuration with \"sudo zelvane-access lock\"";
    struct Case {
        const char* name;
        mode_t configurationMode; // shared 02775, locked 02755
        std::string logFolder;    // LogLocation
        std::function<void()> plant;
        uid_t user;          // who writes: root (0) or the member
        std::string refusal; // "" when the setting is used
    };
    auto folderRefusal = [&](const std::string& folder, const std::string& why) {
        return "The log folder \"" + folder +
               "\" is not used: Zelvane runs as root, and other users can change that folder (" +
               why +
               "); an administrator gives it to root, writable by root alone, or chooses "
               "another in Options";
    };
    auto ownedBy = [&](uid_t user, mode_t mode) {
        return [&, user, mode] {
            std::filesystem::create_directories(chosen);
            ASSERT_EQ(chown(chosen.c_str(), user, kTestGroup), 0);
            ASSERT_EQ(chmod(chosen.c_str(), mode), 0);
        };
    };
    for (const Case& c : {
             Case{"root's folder in a locked configuration", 02755, chosen, ownedBy(0, 0755), 0,
                  ""},
             Case{"root's folder in a shared configuration", 02775, chosen, ownedBy(0, 0755), 0,
                  "The log folder \"" + chosen + "\" that \"" + SettingsFile() +
                      "\" names is not used: Zelvane runs as root, and other users can change "
                      "that file (the folder \"" +
                      configuration + "\" is writable by the group " + group + ")" + lock},
             Case{"a member's folder", 02755, chosen, ownedBy(kOtherMember, 0755), 0,
                  folderRefusal(chosen, "the folder \"" + chosen + "\" belongs to the user " +
                                            platform::UserName(kOtherMember))},
             Case{"root's folder that its group may write", 02755, chosen, ownedBy(0, 02775), 0,
                  folderRefusal(chosen,
                                "the folder \"" + chosen + "\" is writable by the group " + group)},
             Case{"a missing folder where everyone may make it", 02755, chosen + "/logs",
                  ownedBy(0, 0777), 0,
                  folderRefusal(chosen + "/logs",
                                "the folder \"" + chosen + "\" is writable by every user")},
             Case{"the member's own folder in a shared configuration, for the member", 02775,
                  chosen, ownedBy(kOtherMember, 0755), kOtherMember, ""},
         }) {
        for (const std::string& folder : {chosen, LogFolder()})
            std::filesystem::remove_all(folder);
        MachineWideFolder(configuration, c.configurationMode);
        MachineWideFolder(LogFolder());
        WriteFile(SettingsFile(), "[General]\nLogLocation=" + c.logFolder + "\n");
        c.plant();
        bool taken = InChild([&] {
            if (c.user != 0 && !BecomeUser(c.user, {kTestGroup}))
                return false;
            LogFolderInForce log = EventLogFolder();
            WriteToLogFile("written");
            return log.refusal == c.refusal &&
                   log.folder == (c.refusal.empty() ? c.logFolder : LogFolder());
        });
        EXPECT_TRUE(taken) << c.name;
        std::string written = c.refusal.empty() ? c.logFolder : LogFolder();
        EXPECT_NE(ReadFile(written + "/" + DateTools::TodayText() + ".log").find("\twritten\r\n"),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(std::filesystem::exists(c.logFolder + "/" + DateTools::TodayText() + ".log"),
                  c.refusal.empty())
            << c.name;
    }
}

// A user outside the group of the configuration's log folder is told who can let them write it;
// a member, or any user of a folder of their own choosing, is not sent to the group.
TEST_F(EventLog, AUserOutsideTheGroupIsToldThatAnAdministratorAddsThem) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const std::string user = platform::UserName(kMember);
    const std::string group = platform::GroupName(kTestGroup);
    struct Case {
        const char* name;
        std::vector<gid_t> groups; // of the user who writes
        mode_t logFolderMode;
        std::string logFolder; // LogLocation, "" for the default
        std::string remedy;    // after the reason
        bool root = false;     // root writes, and the log folder is missing
        std::string reason = "Permission denied";
    };
    for (const Case& c : {
             Case{"a user outside the group",
                  {},
                  02775,
                  "",
                  "; an administrator adds the user " + user + " to the group " + group +
                      " (\"sudo adduser " + user + " " + group + "\")"},
             Case{"a member, where the group may not write", {kTestGroup}, 02755, "", ""},
             Case{"a user outside the group, in another folder", {}, 02775, At("chosen"), ""},
             Case{"root, outside the group", {}, 02775, "", "", true, "No such file or directory"},
         }) {
        std::filesystem::remove_all(At("chosen"));
        MachineWideFolder(At("var/lib/Orvanta/Zelvane v1"), 02755);
        MachineWideFolder(LogFolder(), c.logFolderMode);
        MachineWideFolder(At("chosen"), c.logFolderMode);
        if (c.root)
            std::filesystem::remove_all(LogFolder());
        WriteFile(SettingsFile(),
                  c.logFolder.empty() ? "" : "[General]\nLogLocation=" + c.logFolder + "\n");
        std::string errors = At("errors.txt");
        ASSERT_TRUE(InChild([&] {
            int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0 || dup2(file, STDERR_FILENO) < 0 ||
                (!c.root && !BecomeUser(kMember, c.groups)))
                return false;
            WriteToLogFile("lost");
            return true;
        })) << c.name;
        std::string folder = c.logFolder.empty() ? LogFolder() : c.logFolder;
        EXPECT_EQ(ReadFile(errors), "The event log cannot be written in the folder \"" + folder +
                                        "\": " + c.reason + c.remedy + "\n")
            << c.name;
    }
}

} // namespace
