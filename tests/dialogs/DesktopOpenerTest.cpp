// Opening with the desktop from the windows: the opener gets the target, and an opener that is
// missing, or that fails for want of a program for the file, is named to the user and in the
// debug trace; the about box's links go this way.
#include "dialogs/DesktopOpener.h"
#include "DialogFixture.h"
#include "dialogs/frmAbout.h"
#include "platform/qt/ChildReaper.h"
#include "shared/ProductInfo.h"
#include "shared/toolkit/CoreTools.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WindowDriving.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Opener : public DialogFixture {
protected:
    // The trace written while the act runs.
    std::string Traced(const std::function<void()>& act) {
        CoreTools::SetDebugLevel(10);
        CoreTools::SetDebugPath(At("trace/"));
        act();
        CoreTools::SetDebugLevel(0);
        std::string trace;
        for (const auto& file : std::filesystem::directory_iterator(At("trace")))
            trace += ReadFile(file.path());
        return trace;
    }
    // The trace written while the opener is missing (the PATH an empty folder).
    std::string WithoutOpener(const std::function<void()>& act) {
        std::filesystem::create_directories(At("empty"));
        ScopedEnvironment path("PATH", At("empty"));
        return Traced(act);
    }
    static std::string Missing(const std::string& target) {
        return "The desktop's opener xdg-open cannot be found, so " + target +
               " cannot be opened.\n\nInstall the package xdg-utils, which provides it.";
    }
};

TEST_F(Opener, HandsTheTargetToTheOpenerWithoutAWord) {
    FakeDesktopOpener();
    EXPECT_TRUE(OpenOnDesktop(At("notes.log")));
    EXPECT_THAT(RecordOf(2), ElementsAre("start xdg-open", "arg " + At("notes.log")));
    EXPECT_THAT(boxes_.shown, IsEmpty());
}

TEST_F(Opener, AMissingOpenerIsNamedWithItsPackage) {
    bool opened = true;
    std::string trace = WithoutOpener([&] { opened = OpenOnDesktop(At("notes.log")); });
    EXPECT_FALSE(opened);
    EXPECT_THAT(boxes_.Texts(), ElementsAre(Missing(At("notes.log"))));
    EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Exclamation);
    EXPECT_THAT(trace, HasSubstr("Couldn't start xdg-open for " + At("notes.log") + "\r\n"));
}

// Each of xdg-open's failures has its own reason in the box: 1 it was called wrongly, 2 the file
// does not exist, 3 no program for it, 4 the program failed. The opener that succeeds beside
// them says nothing.
TEST_F(Opener, AnOpenerThatFailsSaysWhyForEachOfItsStatuses) {
    struct Case {
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {1, "The opener was called in a way that it does not understand: report this to "
            "support."},
        {2, "That file or folder does not exist: it may have been moved or deleted."},
        {3, "A program that opens that kind of file is missing: install one, or choose one for "
            "that kind of file in the desktop's settings."},
        {4, "The program that opens that kind of file failed: open the file from that program to "
            "see why, or choose another one for that kind of file in the desktop's settings."},
        {7, "Run xdg-open with the same file in a terminal to see why."},
    };
    // The fake opener ends with the status that ends the file's name ("drawing.3").
    FakeDesktopOpener("echo \"pid $$\" >> '" + At("record.txt") +
                      "'\ncase \"$1\" in *.[0-9]) exit \"${1##*.}\" ;; esac\n");
    std::set<std::string> ended; // "pid N" of each child reaped
    QObject counting;            // the record ends with the test
    QObject::connect(&platform::qt::ChildReaper::Instance(), &platform::qt::ChildReaper::ChildEnded,
                     &counting,
                     [&ended](pid_t pid) { ended.insert("pid " + std::to_string(pid)); });
    std::string trace = Traced([&] {
        EXPECT_TRUE(OpenOnDesktop(At("notes.log")));
        for (const Case& c : cases)
            EXPECT_TRUE(OpenOnDesktop(At("drawing.") + std::to_string(c.status)));
        std::vector<std::string> record = RecordOf(3 * (1 + std::size(cases)));
        EXPECT_TRUE(SpinUntil([&] {
            return std::all_of(record.begin(), record.end(), [&ended](const std::string& line) {
                return !line.starts_with("pid ") || ended.count(line);
            });
        }));
    });
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        std::string target = At("drawing.") + std::to_string(c.status);
        std::string failure = "it ended with status " + std::to_string(c.status);
        expected.push_back("The desktop's opener xdg-open could not open " + target + " (" +
                           failure + ").\n\n" + c.reason);
        EXPECT_THAT(trace,
                    HasSubstr("xdg-open could not open " + target + ": " + failure + "\r\n"));
    }
    EXPECT_THAT(boxes_.Texts(), ::testing::UnorderedElementsAreArray(expected));
    for (const MessageBoxRecorder::Box& box : boxes_.shown)
        EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation);
}

TEST_F(Opener, TheAboutBoxsSupportPageSaysWhenTheOpenerIsMissing) {
    frmAbout box(nullptr);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    WithoutOpener([&] { Click(&box, "lblSupportWeb"); });
    EXPECT_THAT(boxes_.Texts(),
                ElementsAre(Missing(std::string("http://") + ProductInfo::kSupportWebsite)));
}

} // namespace
