// The folder picker of BrowseForFolder, driven through its window: where it opens, cancel, and
// the question for a typed folder that does not exist.
#include "dialogs/FolderPicker.h"
#include "DialogFixture.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These flags give the picker an edit box for typed folders. The last test shows that without
// BIF_EDITBOX no typed folder is offered.
constexpr std::uint32_t kShareFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;

class Picker : public DialogFixture {
protected:
    // Every test uses the same title, and most use the share flags, so only the start folder
    // varies.
    std::string Browse(const std::string& start, std::uint32_t flags = kShareFlags) {
        return BrowseForFolder(nullptr, "Select Share to test for", start, flags, nullptr);
    }
};

// A start folder that is empty or missing falls back to Home(), the folder the fixture gives as
// HOME. The picker preselects that folder, and Return accepts it, so the answer equals the shown
// selection.
TEST_F(Picker, OpensAtTheStartFolderOrTheDefaultFolder) {
    std::string start = At("shares/first share");
    std::filesystem::create_directories(start);
    struct Case {
        const char* name;
        std::string start;
        std::string opensAt;
    };
    // Each case installs a fresh handler, because each call to Browse shows its own picker.
    for (const Case& c : {Case{"start folder", start, start}, Case{"none given", "", Home()},
                          Case{"no such folder", At("shares/gone"), Home()}}) {
        std::string shownTitle;
        std::string shownSelection;
        WhenShown<QFileDialog>([&](QFileDialog* picker) {
            shownTitle = picker->windowTitle().toStdString();
            shownSelection = picker->selectedFiles().value(0).toStdString();
            QTest::keyClick(picker, Qt::Key_Return);
        });
        EXPECT_EQ(Browse(c.start), c.opensAt) << c.name;
        EXPECT_EQ(shownTitle, "Select Share to test for");
        EXPECT_EQ(shownSelection, c.opensAt) << c.name;
    }
}

TEST_F(Picker, CancelAnswersWithNothing) {
    WhenShown<QFileDialog>([](QFileDialog* picker) { QTest::keyClick(picker, Qt::Key_Escape); });
    EXPECT_EQ(Browse(Home()), "");
}

TEST_F(Picker, OffersToCreateATypedFolderThatDoesNotExist) {
    std::string typed = At("home/new share/with parent");
    bool openAfterNo = false;
    WhenShown<QFileDialog>([&](QFileDialog* picker) {
        // The answer is set inside the handler because the question appears while the picker runs.
        // No keeps the picker open and creates nothing.
        boxes_.answer = platform::MessageAnswer::No;
        TypeAndConfirm(NameBox(picker), typed);
        openAfterNo = picker->isVisible() && !std::filesystem::exists(typed);
        boxes_.answer = platform::MessageAnswer::Yes;
        // After Yes, both levels are created, because the parent "new share" did not exist either.
        TypeAndConfirm(NameBox(picker), typed);
    });
    EXPECT_EQ(Browse(Home()), typed);
    EXPECT_TRUE(openAfterNo);
    EXPECT_TRUE(std::filesystem::is_directory(typed));
    std::string question =
        "The folder '" + typed + "' cannot be found\n\nDo you want it to be created for you?";
    // Both tries asked the same question. The ASSERT guards the shown[0] reads below.
    ASSERT_THAT(boxes_.Texts(), ElementsAre(question, question));
    EXPECT_EQ(boxes_.shown[0].icon, platform::MessageIcon::Question);
    EXPECT_EQ(boxes_.shown[0].buttons, platform::MessageButtons::YesNo);
}

// The Choose button stays enabled for a typed folder that does not exist, and asks as Enter does.
TEST_F(Picker, ChooseOffersToCreateATypedFolderAsEnterDoes) {
    std::string typed = At("home/typed share");
    bool chooseEnabled = false;
    WhenShown<QFileDialog>([&](QFileDialog* picker) {
        boxes_.answer = platform::MessageAnswer::Yes;
        QLineEdit* name = NameBox(picker);
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, QString::fromStdString(typed));
        // The Open role of the picker's button box is the Choose button. It is read before the
        // click to prove it stays enabled for a folder that is not there.
        QPushButton* choose =
            picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        chooseEnabled = choose->isEnabled();
        QTest::mouseClick(choose, Qt::LeftButton);
    });
    EXPECT_EQ(Browse(Home()), typed);
    EXPECT_TRUE(chooseEnabled);
    EXPECT_TRUE(std::filesystem::is_directory(typed));
    EXPECT_THAT(boxes_.Texts(), ElementsAre("The folder '" + typed +
                                            "' cannot be found\n\nDo you want it to be created "
                                            "for you?"));
}

TEST_F(Picker, AFolderThatCannotBeCreatedKeepsThePickerOpen) {
    // "a file" is a plain file, so "a file/below" cannot be created even after Yes.
    WriteFile(At("home/a file"), "");
    bool stillOpen = false;
    WhenShown<QFileDialog>([&](QFileDialog* picker) {
        boxes_.answer = platform::MessageAnswer::Yes;
        TypeAndConfirm(NameBox(picker), At("home/a file/below"));
        stillOpen = picker->isVisible();
        // Escape is needed because the failed creation left the picker open. Browse then returns
        // "".
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    EXPECT_EQ(Browse(Home()), "");
    EXPECT_TRUE(stillOpen);
    // Only the Yes/No question was shown, so the failure itself raised no box.
    EXPECT_EQ(boxes_.shown.size(), 1u); // the question, and no message of its own
}

// Without an edit box nothing is offered: a typed folder that does not exist is not taken.
TEST_F(Picker, WithoutTheEditBoxFlagATypedFolderIsNotOffered) {
    bool stillOpen = false;
    bool offersNewFolders = true;
    WhenShown<QFileDialog>([&](QFileDialog* picker) {
        // The picker is read-only when it offers no new folders; with flags 0 that option is set.
        offersNewFolders = !picker->testOption(QFileDialog::ReadOnly);
        TypeAndConfirm(NameBox(picker), At("home/not there"));
        stillOpen = picker->isVisible();
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    EXPECT_EQ(Browse(Home(), 0), "");
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(offersNewFolders);
    EXPECT_THAT(boxes_.shown, IsEmpty());
    // The typed name was neither taken nor created.
    EXPECT_FALSE(std::filesystem::exists(At("home/not there")));
}

} // namespace
