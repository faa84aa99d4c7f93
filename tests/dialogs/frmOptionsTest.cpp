// The program settings dialog driven as a person would, judged by what lands in Settings.ini and
// the event log: the checks of OK, the password flow, the log folder, Cancel, and the
// automatic-logon status.
#include "dialogs/frmOptions.h"
#include "DialogFixture.h"
#include "dialogs/frmChangePassword.h"
#include "platform/qt/uHoverButton.h"
#include "shared/modCrypt.h"
#include "shared/toolkit/DialogTools.h"
#include "tests/support/FileReplacements.h"
#include "tests/support/WindowDriving.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Fixture for the program settings dialog: each test writes Settings.ini as it needs, opens a
// fresh frmOptions through Open, drives it, and then judges it by the file's text, the message
// boxes collected in boxes_ and the lines of the event log.
class Options : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The default log folder must exist before every test, because the dialog shows it in
        // txtLogPath and a successful save writes its "Program Settings Changed" entry there.
        std::filesystem::create_directories(LogFolder());
    }
    void TearDown() override {
        // The dialog is destroyed first, so it and any window it opened are gone before the base
        // fixture's own teardown runs.
        dialog_.reset();
        DialogFixture::TearDown();
    }

    // Settings.ini with the lines (ended by LF) in its General section, ended by CR LF.
    void Settings(std::string lines) {
        // Each match is replaced by two characters, so the next search starts at at + 2 and skips
        // the newline just inserted. For example, with "A=1\nB=2\n" the first match is at 3,
        // giving "A=1\r\nB=2\n", and the search from 5 finds the next one at 9.
        for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 2))
            lines.replace(at, 1, "\r\n");
        // The whole file is replaced, so a test sees only the General section built from these
        // lines.
        WriteFile(SettingsFile(), "[General]\r\n" + lines);
    }
    void Open() {
        // There is no parent, so the dialog is a top-level window; a call on a second Open
        // replaces dialog_ and destroys the earlier dialog.
        dialog_ = std::make_unique<frmOptions>(nullptr);
        dialog_->show();
        // Clicks and typing are only sent once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }
    // Ticks or clears the password box with a click.
    void ClickPasswordBox() { Click(dialog_.get(), "chkPassword"); }
    // The password change dialog that ticking or its button opens: the two boxes typed and OK.
    static void WhenAskedForAPasswordType(const std::string& password) {
        // The handler has to be registered before the click that opens the password dialog; the
        // tests count on it having typed and pressed OK by the time that click returns.
        WhenShown<frmChangePassword>([password](frmChangePassword* dialog) {
            TypeOver(dialog, "txtNewPassword", password);
            TypeOver(dialog, "txtReNewPassword", password);
            Click(dialog, "cmdOK");
        });
    }
    bool Shows(const char* label) const {
        // isVisibleTo asks whether the label would show within the dialog, so the answer depends
        // on the label's own state rather than on how the window is being displayed.
        return Control<QLabel>(dialog_.get(), label)->isVisibleTo(dialog_.get());
    }
    // The file is read again on each call, so a test can compare the text before and after OK.
    std::string SettingsText() const { return ReadFile(SettingsFile()); }

    // This pointer owns the dialog under test; Open refills it and TearDown empties it.
    std::unique_ptr<frmOptions> dialog_;
};

// One row of the delay table: what is typed into txtAltDelay and either the refusal message, or
// the line OK is expected to write.
struct DelayCase {
    std::string name;
    std::string typed;
    std::string refusal; // "" when OK accepts
    std::string saved;   // the line in Settings.ini
};

// Parameter rows are printed by their name, so failure output shows the case and not a dump of the
// strings.
void PrintTo(const DelayCase& row, std::ostream* out) {
    *out << row.name;
}

class Delays : public Options, public testing::WithParamInterface<DelayCase> {};

TEST_P(Delays, OkChecksTheDelay) {
    // The stored value 45 differs from every value a case saves, so an accepted case must visibly
    // rewrite the line, and a refused case can be compared byte for byte with the file as it was.
    Settings("AlternateSequenceDelay=45\n");
    std::string before = SettingsText();
    Open();
    // The text is typed key by key, so the box's own input rules apply. "1a2b" ends up as "12",
    // and "00123" keeps only "0012", which is then saved as 12.
    TypeOver(dialog_.get(), "txtAltDelay", GetParam().typed);
    Click(dialog_.get(), "cmdOK");
    // An empty refusal means OK must accept: there is no message box, the dialog closes and the
    // saved line appears.
    if (GetParam().refusal.empty()) {
        EXPECT_THAT(boxes_.Texts(), IsEmpty());
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_THAT(SettingsText(), HasSubstr(GetParam().saved));
    } else {
        EXPECT_THAT(boxes_.Texts(), ElementsAre(GetParam().refusal));
        // A refusal comes with the exclamation icon, and the dialog stays open with Settings.ini
        // untouched.
        EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Exclamation);
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(SettingsText(), before);
    }
}

// 0 and 3600 are the two ends of the range OK accepts, and 3601 is the first value refused. An
// empty box is saved as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, Delays,
    testing::Values(
        DelayCase{"None", "0", "", "AlternateSequenceDelay=0\r\n"},
        DelayCase{"TheLongest", "3600", "", "AlternateSequenceDelay=3600\r\n"},
        DelayCase{"OneSecondTooLong", "3601",
                  "The Delay on the alternate sequence must be between 0 and 3600 seconds!", ""},
        DelayCase{"AnEmptyBoxIsNone", "", "", "AlternateSequenceDelay=0\r\n"},
        DelayCase{"LettersCannotBeTyped", "1a2b", "", "AlternateSequenceDelay=12\r\n"},
        DelayCase{"AFifthDigitCannotBeTyped", "00123", "", "AlternateSequenceDelay=12\r\n"}),
    [](const testing::TestParamInfo<DelayCase>& row) { return row.param.name; });

TEST_F(Options, TickingWithoutAPasswordAsksForOneAndOkInsistsOnIt) {
    Open();
    EXPECT_TRUE(Shows("lblNoPassword"));
    // While the password box is clear, the password group is disabled.
    EXPECT_FALSE(Control<QGroupBox>(dialog_.get(), "fraPassword")->isEnabled());
    bool asked = false;
    // The change dialog is cancelled, which tests what ticking does when no password comes back.
    WhenShown<frmChangePassword>([&asked](frmChangePassword* dialog) {
        asked = true;
        Click(dialog, "cmdCancel");
    });
    ClickPasswordBox();
    EXPECT_TRUE(asked);
    // The tick remains even though no password was entered, so OK, not the tick, has to refuse the
    // settings.
    EXPECT_TRUE(Control<QCheckBox>(dialog_.get(), "chkPassword")->isChecked());
    EXPECT_TRUE(Shows("lblNoPassword"));
    Click(dialog_.get(), "cmdOK");
    EXPECT_THAT(boxes_.Texts(), ElementsAre("You must enter a password to protect your settings!"));
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(Options, ANewPasswordIsSavedAsItsDigestOnlyByOk) {
    Open();
    // The trailing space is part of the password, so the stored digest is the digest of "Front
    // desk " with the space.
    WhenAskedForAPasswordType("Front desk ");
    ClickPasswordBox();
    EXPECT_TRUE(Shows("lblPasswordSet"));
    EXPECT_FALSE(Shows("lblNoPassword"));
    // Entering the password alone writes nothing; the digest reaches Settings.ini only when OK is
    // pressed.
    EXPECT_THAT(SettingsText(), Not(HasSubstr("Password")));
    Click(dialog_.get(), "cmdOK");
    EXPECT_THAT(SettingsText(), HasSubstr("UsePassword=1\r\n"));
    EXPECT_THAT(SettingsText(), HasSubstr("Password=" + Md5Hex("Front desk ") + "\r\n"));
}

TEST_F(Options, LoadingWithoutAStoredPasswordDoesNotAsk) {
    // UsePassword is on, but no Password digest is stored.
    Settings("UsePassword=1\n");
    bool asked = false;
    WhenShown<frmChangePassword>([&asked](frmChangePassword* dialog) {
        asked = true;
        // If the dialog ever appears, it is closed, so the test reports the fact instead of
        // hanging.
        dialog->close();
    });
    Open();
    // The event loop runs for a while, so a password dialog opened late after loading would still
    // be noticed.
    Spin(100);
    EXPECT_FALSE(asked);
    Click(dialog_.get(), "cmdOK");
    // With no stored digest, OK refuses in the same way as a tick without a password.
    EXPECT_THAT(boxes_.Texts(), ElementsAre("You must enter a password to protect your settings!"));
}

TEST_F(Options, ClearingTheBoxGreysThePasswordAndKeepsItsDigest) {
    // The stored digest is built from "old", so the test can check it survives unchanged.
    Settings("UsePassword=1\nPassword=" + Md5Hex("old") + "\n");
    Open();
    EXPECT_TRUE(Shows("lblPasswordSet"));
    ClickPasswordBox();
    // Clearing the box disables the whole password area, the Change button included.
    for (const char* name : {"fraPassword", "lblPasswordSet", "lblNoPassword", "cmdPassword"})
        EXPECT_FALSE(Control<QWidget>(dialog_.get(), name)->isEnabled()) << name;
    Click(dialog_.get(), "cmdOK");
    // UsePassword disappears from the file while the old Password digest line stays.
    EXPECT_THAT(SettingsText(), Not(HasSubstr("UsePassword")));
    EXPECT_THAT(SettingsText(), HasSubstr("Password=" + Md5Hex("old")));
}

// A save that cannot be written (the password among its values) is reported with the file and
// the reason; the dialog stays open with what was typed, and nothing is saved or logged.
TEST_F(Options, ASaveThatFailsSaysWhyAndKeepsTheDialogOpen) {
    Settings("AlternateSequenceDelay=45\n");
    Open();
    TypeOver(dialog_.get(), "txtAltDelay", "12");
    WhenAskedForAPasswordType("Front desk");
    ClickPasswordBox();
    // A directory of the same name takes the file's place, so the save fails with "not a regular
    // file".
    std::filesystem::remove(SettingsFile());
    std::filesystem::create_directories(SettingsFile());
    // Counting starts only after the file was spoiled, so just the later successful save is
    // counted.
    FileReplacements replacements(SettingsFile());
    boxes_.shown.clear(); // the password dialog's own message
    Click(dialog_.get(), "cmdOK");
    EXPECT_THAT(boxes_.Texts(),
                ElementsAre("The settings could not be saved.\n\nThe file " + SettingsFile() +
                            " cannot be written: not a regular file."));
    EXPECT_TRUE(dialog_->isVisible());
    // Both what was typed and the password just entered survive the failed save.
    EXPECT_EQ(TextOf(dialog_.get(), "txtAltDelay"), "12");
    EXPECT_TRUE(Shows("lblPasswordSet"));
    EXPECT_THAT(LogLines(), IsEmpty());

    // The directory is empty, so remove deletes it and the second OK can write the file.
    std::filesystem::remove(SettingsFile());
    Click(dialog_.get(), "cmdOK");
    EXPECT_FALSE(dialog_->isVisible());
    // One replacement means the delay and the password digest were written in a single change of
    // the file.
    EXPECT_EQ(replacements.Count(), 1);
    EXPECT_THAT(SettingsText(), HasSubstr("AlternateSequenceDelay=12\r\n"));
    EXPECT_THAT(SettingsText(), HasSubstr("Password=" + Md5Hex("Front desk") + "\r\n"));
    // The log entry is an empty line, the message and another empty line.
    EXPECT_THAT(LogLines(), ElementsAre("", "Program Settings Changed", ""));
}

TEST_F(Options, ANewLogFolderIsCreatedAndTheOldFolderLogsTheChange) {
    // Both "new logs" and "today" are missing, so OK has to create nested folders.
    std::string newFolder = At("new logs/today");
    Open();
    // The dialog starts from the default log folder that SetUp created.
    EXPECT_EQ(TextOf(dialog_.get(), "txtLogPath"), LogFolder());
    TypeOver(dialog_.get(), "txtLogPath", newFolder);
    Click(dialog_.get(), "cmdOK");
    EXPECT_TRUE(std::filesystem::is_directory(newFolder));
    EXPECT_THAT(SettingsText(), HasSubstr("LogLocation=" + newFolder + "\r\n"));
    EXPECT_THAT(LogLines(), ElementsAre("", "Program Settings Changed", ""));
    // The entry for this change is written to the old folder, which LogLines reads, and the new
    // folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(newFolder));
}

// Root's dialog shows and saves a shared configuration as it stands, but the entry of the change
// goes where root's event log goes, never into a folder that a member named.
TEST_F(Options, AsRootTheChangeOfASharedConfigurationIsLoggedInTheDefaultFolder) {
    // Only root can give a folder to another user and act on a machine-wide configuration.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    std::string membersFolder = At("member's logs");
    std::filesystem::create_directories(membersFolder);
    // The folder belongs to another member, standing for a log location that member chose.
    ASSERT_EQ(chown(membersFolder.c_str(), kOtherMember, kOtherMember), 0);
    MachineWideFolder(At("var/lib/Orvanta/Zelvane v1")); // shared
    // The shared settings name the member's folder as the log location.
    Settings("LogLocation=" + membersFolder + "\n");
    Open();
    EXPECT_EQ(TextOf(dialog_.get(), "txtLogPath"), membersFolder);
    Click(dialog_.get(), "cmdOK");
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_THAT(SettingsText(), HasSubstr("LogLocation=" + membersFolder + "\r\n"));
    EXPECT_THAT(LogLines(), ElementsAre("", "Program Settings Changed", ""));
    // The saved settings keep the member's folder, but the change entry went to the default
    // folder, so the member's folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(membersFolder));
}

TEST_F(Options, ALogFolderThatCannotBeCreatedIsRefused) {
    // A regular file named "a file" sits where a folder would be needed, so "a file/logs" cannot
    // be created.
    WriteFile(At("a file"), "");
    std::string before = SettingsText();
    Open();
    TypeOver(dialog_.get(), "txtLogPath", At("a file/logs"));
    Click(dialog_.get(), "cmdOK");
    EXPECT_THAT(boxes_.Texts(), ElementsAre("The Log path does not exist and could not be "
                                            "created.  Please choose another!"));
    EXPECT_EQ(SettingsText(), before);
    // After the refusal, neither the settings nor the log changed.
    EXPECT_THAT(LogLines(), IsEmpty());
}

// A log folder that is no full path is refused before anything is made or written: a relative
// one would land wherever the program happens to start. An empty one is a folder that does not
// exist.
TEST_F(Options, ALogFolderThatIsNoFullPathIsRefused) {
    std::filesystem::create_directories(At("work"));
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(At("work"));
    std::string settings = SettingsText();
    const std::string relative =
        "The Log path must be a full path that begins with /.  Please choose another!";
    const std::string missing =
        "The Log path does not exist and could not be created.  Please choose another!";
    // The three relative entries, including those starting with a dash, get the full-path message;
    // an empty entry gets the message for a missing folder.
    for (auto [typed, refusal] : {std::pair{"--help", relative}, std::pair{"-logs", relative},
                                  std::pair{"logs", relative}, std::pair{"", missing}}) {
        // The messages are cleared each round, so ElementsAre sees only this round's refusal.
        boxes_.shown.clear();
        Open();
        TypeOver(dialog_.get(), "txtLogPath", typed);
        Click(dialog_.get(), "cmdOK");
        EXPECT_THAT(boxes_.Texts(), ElementsAre(refusal)) << typed;
        EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Exclamation) << typed;
        EXPECT_TRUE(dialog_->isVisible()) << typed;
    }
    // The original working directory is put back before the final checks.
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(At("work")));
    EXPECT_EQ(SettingsText(), settings);
    EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(Options, CancelEscapeAndTheCloseBoxWriteNothing) {
    Settings("AlternateSequenceDelay=45\n");
    std::string before = SettingsText();
    // Cancel, Escape and closing the window are each tried on a freshly opened dialog after the
    // same edits.
    for (auto close : std::initializer_list<std::function<void()>>{
             [this] { Click(dialog_.get(), "cmdCancel"); },
             [this] { QTest::keyClick(dialog_.get(), Qt::Key_Escape); },
             [this] { dialog_->close(); }}) {
        Open();
        TypeOver(dialog_.get(), "txtAltDelay", "12");
        TypeOver(dialog_.get(), "txtLogPath", At("elsewhere"));
        close();
        EXPECT_FALSE(dialog_->isVisible());
    }
    EXPECT_EQ(SettingsText(), before);
    EXPECT_THAT(LogLines(), IsEmpty());
    // The log folder typed before closing is never created.
    EXPECT_FALSE(std::filesystem::exists(At("elsewhere")));
}

TEST_F(Options, BrowseTakesTheChosenFolderAndCancelKeepsTheText) {
    Open();
    // The folder chooser returns this path the next time it is used.
    DialogTools::SetNextChosenPath(At("chosen"));
    Click(dialog_.get(), "cmdBrowseLogs");
    EXPECT_EQ(TextOf(dialog_.get(), "txtLogPath"), At("chosen"));
    // An empty chosen path stands for a chooser that was cancelled, so the text from the first
    // browse has to stay.
    DialogTools::SetNextChosenPath("");
    Click(dialog_.get(), "cmdBrowseLogs");
    EXPECT_EQ(TextOf(dialog_.get(), "txtLogPath"), At("chosen"));
}

// One row of the logon table: a file to write under the test root and the status the label should
// show.
struct LogonCase {
    std::string name;
    std::string file; // below the root
    std::string text;
    std::string status;
};

void PrintTo(const LogonCase& row, std::ostream* out) {
    *out << row.name;
}

class AutomaticLogon : public Options, public testing::WithParamInterface<LogonCase> {};

TEST_P(AutomaticLogon, ShowsTheStatus) {
    // When the file is empty, nothing is written, so the status comes from a system with no
    // automatic logon configured.
    if (!GetParam().file.empty())
        WriteFile(At(GetParam().file), GetParam().text);
    Open();
    EXPECT_EQ(Control<QLabel>(dialog_.get(), "lblSignwell")->text().toStdString(),
              GetParam().status);
}

const std::string kNoLogon = "This computer is not configured to automatically Logon to Windows";

// One row for each source the dialog reads: three display manager files and a registry file. In
// the registry case the domain is shown before the account, as "OFFICE\kiosk".
INSTANTIATE_TEST_SUITE_P(
    DisplayManagers, AutomaticLogon,
    testing::Values(
        LogonCase{"None", "", "", kNoLogon},
        LogonCase{"Gdm", "etc/gdm3/daemon.conf",
                  "[daemon]\nAutomaticLoginEnable=true\nAutomaticLogin=kiosk\n",
                  "This computer will automatically Logon to Windows as 'kiosk'"},
        LogonCase{"LightDm", "etc/lightdm/lightdm.conf", "[Seat:*]\nautologin-user=till\n",
                  "This computer will automatically Logon to Windows as 'till'"},
        LogonCase{"Sddm", "etc/sddm.conf", "[Autologin]\nUser=front\n",
                  "This computer will automatically Logon to Windows as 'front'"},
        LogonCase{"AnAccountWithItsDomain", "etc/zelvane/HKEY_LOCAL_MACHINE.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows "
                  "NT\\CurrentVersion\\Winlogon]\n\"AutoAdminLogon\"=\"1\"\n"
                  "\"DefaultUserName\"=\"kiosk\"\n\"DefaultDomainName\"=\"OFFICE\"\n",
                  "This computer will automatically Logon to Windows as 'OFFICE\\kiosk'"}),
    [](const testing::TestParamInfo<LogonCase>& row) { return row.param.name; });

TEST_F(Options, TheStatusIsReadAgainOnceTheLogonUtilityHasRun) {
    std::filesystem::create_directories(At("etc"));
    // The Signwell2 script writes an SDDM automatic logon for "front" when it runs.
    Script("Signwell2", "printf '[Autologin]\\nUser=front\\n' > '" + At("etc/sddm.conf") + "'\n");
    // The utility's own settings point its AppLocation at the scripts folder, which is where the
    // dialog is expected to find Signwell2.
    WriteFile(At("var/lib/Orvanta/Utils/Signwell v2/Settings.ini"),
              "[General]\nAppLocation=" + At("scripts") + "\n");
    Open();
    // Before the button is clicked, no logon file exists, so the label shows kNoLogon.
    EXPECT_EQ(Control<QLabel>(dialog_.get(), "lblSignwell")->text().toStdString(), kNoLogon);
    Click(dialog_.get(), "cmdSignwell");
    EXPECT_EQ(Control<QLabel>(dialog_.get(), "lblSignwell")->text().toStdString(),
              "This computer will automatically Logon to Windows as 'front'");
    // The script was started exactly once, and the label was read again after it had run.
    EXPECT_THAT(Record(), ElementsAre("start Signwell2"));
}

// A logon utility that is not installed is named rather than doing nothing.
TEST_F(Options, ALogonUtilityThatIsNotInstalledIsNamed) {
    Open();
    Click(dialog_.get(), "cmdSignwell");
    EXPECT_THAT(boxes_.Texts(),
                ElementsAre("The automatic-logon utility Signwell2 cannot be found: "
                            "it is not installed on this computer."));
    // When the utility is missing, the label keeps its earlier status.
    EXPECT_EQ(Control<QLabel>(dialog_.get(), "lblSignwell")->text().toStdString(), kNoLogon);
}

} // namespace
