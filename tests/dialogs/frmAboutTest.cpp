// The about box: its texts and pictures, the system-information program as the registry (or the
// PATH) names it, the mail and web links through a recording opener, and the logo sound.
#include "dialogs/frmAbout.h"
#include "DialogFixture.h"
#include "platform/FileStatus.h"
#include "platform/Locations.h"
#include "shared/ProductInfo.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/WindowDriving.h"

#include <QLabel>
#include <QPointer>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The exact text that the SystemInformation cases expect as the only message box whenever no
// program starts.
const std::string kUnavailable = "System Information Is Unavailable At This Time";

// The fixture hands the owner two pictures before the box is built. The box takes them at
// construction, so they must exist before the `new frmAbout` below. The first test then finds the
// owner's pixmaps in the box.
class About : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Both are 40x20 green pixmaps. The first test compares `cacheKey()`, so the box has to
        // show the owner's own pixmaps, not copies painted the same.
        for (const char* name : {"imgLogo", "imgSweepAlternate"}) {
            auto* image = new QLabel(&owner_);
            image->setObjectName(name);
            QPixmap picture(40, 20);
            picture.fill(Qt::green);
            image->setPixmap(picture);
        }
        // `box_` is a `QPointer`, so it turns null once the box frees itself. The close test
        // relies on that to tell a freed box from a hidden one.
        box_ = new frmAbout(&owner_);
        box_->show();
        // The box must be exposed before the tests click in it or send keys to it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box_));
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so this also works after a test whose box has
        // already freed itself.
        delete box_;
        DialogFixture::TearDown();
    }

    std::string Text(const char* label) const {
        return Control<QLabel>(box_, label)->text().toStdString();
    }
    // A program of the name in the folder that only notes in record.txt that it started.
    std::string Program(const std::string& folder, const std::string& name) {
        // The script appends "start <name>" to `record.txt`, which `RecordOf` and `Record` read
        // back. Mode 0755 makes it runnable; without it no start would be recorded.
        std::string path = At(folder + "/" + name);
        WriteFile(path, "#!/bin/sh\necho \"start " + name + "\" >> '" + At("record.txt") + "'\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    // Clicks System Info with the root's bin folder for the whole PATH: no program of the
    // machine's own is found.
    void ClickSysInfo() {
        // `ScopedEnvironment` holds `PATH` only for this scope, so the click inside it sees just
        // the root's bin folder, and the old `PATH` returns afterwards.
        ScopedEnvironment path("PATH", At("bin"));
        Click(box_, "cmdSysInfo");
    }
    static void Hive(const std::string& lines) {
        // A hive file is the `REGEDIT4` header, a blank line, then the keys given. An empty
        // `lines` gives a hive with no keys at all.
        WriteFile(platform::LocalMachineHivePath(), "REGEDIT4\n\n" + lines);
    }

    QWidget owner_;
    QPointer<frmAbout> box_;
};

// Checks each label against the product constants: the title is "About <name>" and the version
// reads "Version major.minor.revision".
TEST_F(About, ShowsTheProgramsOwnTextsUnderTheOwnersPictures) {
    EXPECT_EQ(box_->windowTitle().toStdString(), std::string("About ") + ProductInfo::kProductName);
    EXPECT_EQ(Text("lblVersion"), "Version " + std::to_string(ProductInfo::kVersionMajor) + "." +
                                      std::to_string(ProductInfo::kVersionMinor) + "." +
                                      std::to_string(ProductInfo::kVersionRevision));
    EXPECT_EQ(Text("lblCopyright"), ProductInfo::kCopyright);
    EXPECT_EQ(Text("lblDescription"), ProductInfo::kDescription);
    EXPECT_EQ(Text("lblSupportEmail"), ProductInfo::kSupportEmail);
    EXPECT_EQ(Text("lblSupportWeb"), ProductInfo::kSupportWebsite);
    // Each pair is the box's picture control and the owner's control it takes its picture from.
    // `imgSweepNormal` shows the owner's `imgSweepAlternate`.
    for (auto [mine, owners] :
         {std::pair{"imgLogo", "imgLogo"}, std::pair{"imgSweepNormal", "imgSweepAlternate"}}) {
        auto* image = Control<QLabel>(box_, mine);
        EXPECT_EQ(image->pixmap().cacheKey(),
                  Control<QLabel>(&owner_, owners)->pixmap().cacheKey());
        // `QRect::right()` is x + width - 1, so equality puts the picture's last column at
        // picLogo's last column. For example, a 40-wide picture in a 100-wide picLogo sits at x
        // 60.
        EXPECT_EQ(image->geometry().right(), Control<QWidget>(box_, "picLogo")->width() - 1);
    }
}

// One row of the system-information table: a hive, whether a program lies on the `PATH`, and what
// is expected to start.
struct SysInfoCase {
    std::string name;
    std::string hive;      // lines of the machine hive
    bool programOnThePath; // a "hardinfo" in the PATH's folder
    // The `record.txt` lines expected in order. An empty list means nothing starts and the
    // unavailable box appears.
    std::vector<std::string> started;
};

// gtest prints a row by its name alone, so failure output names the case.
void PrintTo(const SysInfoCase& row, std::ostream* out) {
    *out << row.name;
}

class SystemInformation : public About, public testing::WithParamInterface<SysInfoCase> {};

TEST_P(SystemInformation, StartsTheProgramOrSaysItIsUnavailable) {
    if (GetParam().programOnThePath)
        Program("bin", "hardinfo");
    // `MSINFO32` is always written to the msinfo folder. Whether it is reached depends only on the
    // row's hive naming that folder.
    Program("msinfo", "MSINFO32");
    Hive(GetParam().hive);
    ClickSysInfo();
    // `RecordOf` is asked for as many lines as expected, so comparing with `started` demands
    // exactly those starts.
    EXPECT_EQ(RecordOf(GetParam().started.size()), GetParam().started);
    if (GetParam().started.empty()) {
        EXPECT_THAT(boxes_.Texts(), ElementsAre(kUnavailable));
        EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::None);
    } else {
        EXPECT_THAT(boxes_.Texts(), IsEmpty());
    }
    // In every outcome the about box stays open and no override cursor is left behind by the
    // search.
    EXPECT_TRUE(box_->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// `kLocation` opens a key and its `MSINFO` string value, but leaves the string open. Each use
// appends the folder and the closing quote and newline.
const std::string kLocation =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n\"MSINFO\"=\"";
// A key whose `PATH` value is read first. The rows show that an empty or numeric value there ends
// the search.
const std::string kMsInfo = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n";

INSTANTIATE_TEST_SUITE_P(
    Registry, SystemInformation,
    testing::Values(
        SysInfoCase{"NoneFound", "", false, {}},
        SysInfoCase{"TheFirstFoundOnThePath", "", true, {"start hardinfo"}},
        SysInfoCase{"ASecondValueWithoutTheProgram", kLocation + "elsewhere\"\n", false, {}},
        SysInfoCase{"AnEmptyFirstValueEndsTheSearch",
                    kMsInfo + "\"PATH\"=\"\"\n" + kLocation + "msinfo\"\n",
                    true,
                    {}},
        SysInfoCase{"ANumberIsNoProgram", kMsInfo + "\"PATH\"=dword:00000001\n", true, {}}),
    [](const testing::TestParamInfo<SysInfoCase>& row) { return row.param.name; });

TEST_F(About, TheSecondValueNamesTheFolderOfTheProgram) {
    Program("msinfo", "MSINFO32");
    // `At("msinfo")` is a full folder path, so the second value leads to the script written just
    // above.
    Hive(kLocation + At("msinfo") + "\"\n");
    ClickSysInfo();
    EXPECT_THAT(RecordOf(1), ElementsAre("start MSINFO32"));
    EXPECT_THAT(boxes_.Texts(), IsEmpty());
}

// Root starts no program that a hive which others can change names, and says why.
TEST_F(About, AsRootAHiveThatOthersCanChangeStartsNothing) {
    // These root cases only run with effective user id 0; otherwise gtest reports them as skipped.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    Program("msinfo", "MSINFO32");
    Hive(kLocation + At("msinfo") + "\"\n");
    std::string hive = platform::LocalMachineHivePath();
    // Mode 0666 makes the hive writable by every user, which is the condition the message below
    // names.
    ASSERT_EQ(chmod(hive.c_str(), 0666), 0);
    ClickSysInfo();
    // The message names the hive twice, gives the reason, and names the command that locks the
    // configuration.
    EXPECT_THAT(boxes_.Texts(),
                ElementsAre("The programs that \"" + hive +
                            "\" names are not started: Zelvane runs as root, and other users can "
                            "change that file (the file \"" +
                            hive +
                            "\" is writable by every user); an administrator locks the "
                            "configuration with \"sudo zelvane-access lock\""));
    EXPECT_THAT(Record(), IsEmpty());
}

// Root starts no program that another user may change, though root's own hive names it.
TEST_F(About, AsRootAProgramThatOthersCanChangeIsNotStarted) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    std::string program = Program("msinfo", "MSINFO32");
    // The script stays in a folder that root's hive names, but its owner becomes `kOtherMember`.
    ASSERT_EQ(chown(program.c_str(), kOtherMember, kOtherMember), 0);
    Hive(kLocation + At("msinfo") + "\"\n");
    ClickSysInfo();
    // Only the start of the single message is fixed here. The part after "belongs to the user " is
    // left open, and the `<<` prints the whole text on failure.
    ASSERT_EQ(boxes_.Texts().size(), 1u);
    EXPECT_TRUE(boxes_.Texts()[0].starts_with(
        "The program \"" + program + "\" (owner " + platform::UserName(kOtherMember) +
        ") is not started as root: the file \"" + program + "\" belongs to the user "))
        << boxes_.Texts()[0];
    EXPECT_THAT(Record(), IsEmpty());
}

TEST_F(About, TheLinksOpenAMailAndTheSupportPage) {
    // The recording opener writes "start xdg-open" and then "arg <target>" to the record for each
    // link opened.
    FakeDesktopOpener();
    Click(box_, "lblSupportEmail");
    // The subject is the product name, a blank, and the version label's text, which itself begins
    // with "Version".
    EXPECT_THAT(RecordOf(2), ElementsAre("start xdg-open",
                                         std::string("arg mailto:") + ProductInfo::kSupportEmail +
                                             "?subject=" + ProductInfo::kProductName + " " +
                                             Text("lblVersion")));
    auto* web = Control<QLabel>(box_, "lblSupportWeb");
    web->setFocus(); // reached from the keyboard as well
    QTest::keyClick(web, Qt::Key_Return);
    EXPECT_EQ(RecordOf(4).back(), std::string("arg http://") + ProductInfo::kSupportWebsite);
    EXPECT_TRUE(box_->isVisible());
}

TEST_F(About, OkEscapeAndTheCloseBoxCloseAndFreeTheBox) {
    // Three ways of closing, each run on a fresh box: OK, Escape and `close()`.
    for (auto close : std::initializer_list<std::function<void(frmAbout*)>>{
             [](frmAbout* box) { Click(box, "cmdOK"); },
             [](frmAbout* box) { QTest::keyClick(box, Qt::Key_Escape); },
             [](frmAbout* box) { box->close(); }}) {
        // The previous round freed its box, so the `QPointer` is null and a new box is made. The
        // first round uses the box from `SetUp`.
        if (!box_)
            box_ = new frmAbout(&owner_);
        box_->show();
        close(box_);
        // Runs the deletion the close queued, so `box_` is null now if the close freed the box
        // rather than only hiding it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box_.isNull());
    }
}

// The logo sound lies next to the program, here a program folder in the test's root.
TEST_F(About, TheLogoSoundHasItsPointerPlaysOnAClickAndStopsWhenTheBoxCloses) {
    SlowSpeaker speaker(root_.Path());
    // Sets the program folder for the test and clears it in the destructor, so the setting ends
    // even when an `ASSERT` returns early.
    struct ProgramFolder {
        explicit ProgramFolder(const std::string& folder) {
            platform::SetProgramFolderForTests(folder);
        }
        ~ProgramFolder() { platform::SetProgramFolderForTests(""); }
    } programFolder{At("program")};
    std::string sound = At("program/dialogs_tests.abt");
    // `LogoSoundFile` must resolve to this name inside the program folder set just above.
    ASSERT_EQ(LogoSoundFile(), sound);
    auto* logo = Control<QWidget>(box_, "picLogo");
    EXPECT_EQ(logo->cursor().shape(), Qt::ArrowCursor); // no sound file
    // The box looks for the sound file when built, so each file state below needs a new box.
    delete box_;

    // A sound file that is empty gets the plain arrow too, and clicking it plays nothing.
    WriteFile(sound, "");
    box_ = new frmAbout(&owner_);
    EXPECT_EQ(Control<QWidget>(box_, "picLogo")->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(Control<QWidget>(box_, "picLogo"), Qt::LeftButton);
    EXPECT_FALSE(platform::SoundPlaying());
    delete box_;

    // A real 30-unit sound at `kCdQuality`. Now the logo shows a bitmap cursor, marking it
    // clickable.
    WriteFile(sound, Wav(kCdQuality, 30));
    box_ = new frmAbout(&owner_);
    box_->show();
    logo = Control<QWidget>(box_, "picLogo");
    EXPECT_EQ(logo->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseClick(logo, Qt::LeftButton);
    // `WaitUntil` polls until the speaker reports it heard the sound, rather than checking right
    // after the click.
    EXPECT_TRUE(WaitUntil([&speaker] { return speaker.Heard(); }));
    EXPECT_TRUE(platform::SoundPlaying());
    box_->close();
    // Closing the box stops the playing sound at once, with no wait needed.
    EXPECT_FALSE(platform::SoundPlaying());
}

} // namespace
