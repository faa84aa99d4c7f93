// The Windows values that the machine hive answers from the system: the automatic logon from the
// display managers' files planted below the root, and the system-information program from PATH.
#include "shared/modReg2Ini.h"
#include "tests/support/RootFixture.h"

#include <sys/stat.h>

namespace {

// Both constants are sub-keys whose values, per the tests below, are answered from the system when
// the machine hive file does not hold them.
const char* const kWinlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char* const kMsInfo = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

// A file written below the fixture's root before the values are read, standing in for a display
// manager's configuration.
struct PlantedFile {
    std::string path; // below the root
    std::string text;
};

// One display-manager setup and the values expected from it; a user of "(none)" means the read
// fell back to its default because no value exists.
struct LogonCase {
    std::string name;
    std::vector<PlantedFile> files;
    std::int32_t autoAdminLogon;
    std::string user;
};

// Lets the test framework print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LogonCase& row, std::ostream* out) {
    *out << row.name;
}
std::string PrintName(const testing::TestParamInfo<LogonCase>& info) {
    return info.param.name;
}

class AutomaticLogon : public RootFixture, public testing::WithParamInterface<LogonCase> {};

TEST_P(AutomaticLogon, ReadsAsTheWinlogonValues) {
    for (const PlantedFile& file : GetParam().files)
        WriteFile(At(file.path), file.text);
    EXPECT_EQ(RegGetLong(HKEY_LOCAL_MACHINE, kWinlogon, "AutoAdminLogon", 0),
              GetParam().autoAdminLogon);
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultUserName", "(none)"),
              GetParam().user);
    // DefaultDomainName is expected to exist as an empty string in every case, even when no
    // automatic logon is set.
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultDomainName", "(none)"), "");
}

// GDM's keys are accepted with blanks around the equals sign and with other sections around the
// daemon section.
const PlantedFile kGdmOn{"etc/gdm3/daemon.conf", "# GDM configuration\n[daemon]\n"
                                                 "AutomaticLoginEnable = true\n"
                                                 "AutomaticLogin = kiosk\n\n[security]\n"};
// The commented-out line in the LightDM section is ignored, and the user comes from the seat
// section.
const PlantedFile kLightDm{"etc/lightdm/lightdm.conf",
                           "[LightDM]\n#autologin-user=nobody\n[Seat:*]\nautologin-user=till\n"};
const PlantedFile kSddm{"etc/sddm.conf.d/autologin.conf", "[Autologin]\nUser=front\n"};

INSTANTIATE_TEST_SUITE_P(
    DisplayManagers, AutomaticLogon,
    testing::Values(
        LogonCase{"NoDisplayManager", {}, 0, "(none)"}, LogonCase{"Gdm", {kGdmOn}, 1, "kiosk"},
        LogonCase{"GdmTurnedOff",
                  {{"etc/gdm3/daemon.conf",
                    "[daemon]\nAutomaticLoginEnable=false\nAutomaticLogin=kiosk\n"}},
                  0,
                  "(none)"},
        LogonCase{"GdmCommentedOut",
                  {{"etc/gdm3/daemon.conf",
                    "[daemon]\n# AutomaticLoginEnable = true\n# AutomaticLogin = kiosk\n"}},
                  0,
                  "(none)"},
        LogonCase{"LightDm", {kLightDm}, 1, "till"},
        LogonCase{"LightDmMainFileOverridesConfD",
                  {{"etc/lightdm/lightdm.conf.d/50-kiosk.conf", "[Seat:*]\nautologin-user=kiosk\n"},
                   {"etc/lightdm/lightdm.conf", "[Seat:*]\nautologin-user=\n"}},
                  0,
                  "(none)"},
        LogonCase{"Sddm", {kSddm}, 1, "front"},
        LogonCase{"TheDefaultDisplayManagerDecides",
                  {kGdmOn, kSddm, {"etc/X11/default-display-manager", "/usr/bin/sddm\n"}},
                  1,
                  "front"},
        LogonCase{"TheDefaultDisplayManagerWithoutAutomaticLogin",
                  {kGdmOn, {"etc/X11/default-display-manager", "/usr/sbin/lightdm\n"}},
                  0,
                  "(none)"},
        LogonCase{"TheHiveFileComesFirst",
                  {kGdmOn,
                   {"etc/zelvane/HKEY_LOCAL_MACHINE.reg",
                    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows "
                    "NT\\CurrentVersion\\Winlogon]\n\"AutoAdminLogon\"=\"0\"\n"
                    "\"DefaultUserName\"=\"admin\"\n"}},
                  0,
                  "admin"}),
    PrintName);

class SystemInformation : public RootFixture {
protected:
    // Plants an empty shell script with the given mode and returns its absolute path, which is
    // what the PATH value is expected to hold.
    std::string Program(const std::string& relative, mode_t mode = 0755) {
        WriteFile(At(relative), "#!/bin/sh\n");
        chmod(At(relative).c_str(), mode);
        return At(relative);
    }
    static std::string Path() {
        return RegGetString(HKEY_LOCAL_MACHINE, kMsInfo, "PATH", "(none)");
    }

    ScopedEnvironment path_{"PATH", ScopedEnvironment::Value("PATH")}; // each test sets its own
};

TEST_F(SystemInformation, TakesThePreferredProgramFoundOnThePath) {
    Program("a/xfce4-taskmanager");
    Program("a/hardinfo", 0644); // not executable
    std::string kinfocenter = Program("b/kinfocenter");
    // Empty PATH entries are mixed in; kinfocenter in b wins over xfce4-taskmanager in a, so the
    // program's rank counts before PATH order, and the hardinfo file that cannot be run is passed
    // over.
    setenv("PATH", (":" + At("a") + "::" + At("b")).c_str(), 1);
    EXPECT_EQ(Path(), kinfocenter);
}

TEST_F(SystemInformation, NoProgramMeansNoValue) {
    Program("a/not-a-system-monitor");
    setenv("PATH", At("a").c_str(), 1);
    EXPECT_EQ(Path(), "(none)");
    // With PATH unset the search finds nothing rather than falling back to a built-in list of
    // folders.
    unsetenv("PATH");
    EXPECT_EQ(Path(), "(none)");
}

TEST_F(SystemInformation, TheHiveFileComesFirst) {
    Program("a/hardinfo");
    setenv("PATH", At("a").c_str(), 1);
    // A value stored in the hive answers before any search of PATH, even though hardinfo could be
    // found.
    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, kMsInfo, "PATH", "/opt/info/sysinfo", ""));
    EXPECT_EQ(Path(), "/opt/info/sysinfo");
}

} // namespace
