// The password change dialog: what OK accepts and refuses, and that the close box is Cancel.
#include "dialogs/frmChangePassword.h"
#include "DialogFixture.h"
#include "platform/qt/uHoverButton.h"
#include "tests/support/WindowDriving.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One row: what is typed in each box, the `Tag` handed back, the single message OK shows, and
// whether the dialog stays open.
struct PasswordCase {
    std::string name;
    std::string typedNew;
    std::string typedAgain;
    // An empty `Tag` means OK refused.
    std::string tag;     // handed back after OK
    std::string message; // the box OK shows
    bool staysOpen;
};

void PrintTo(const PasswordCase& row, std::ostream* out) {
    *out << row.name;
}

class ChangePassword : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Each test gets a new dialog, shown and exposed, so typing and focus checks reach it.
        dialog_ = std::make_unique<frmChangePassword>(nullptr);
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }
    void TearDown() override {
        dialog_.reset();
        DialogFixture::TearDown();
    }
    std::unique_ptr<frmChangePassword> dialog_;
};

class PasswordCases : public ChangePassword, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordCases, OkComparesTheTwoBoxes) {
    TypeOver(dialog_.get(), "txtNewPassword", GetParam().typedNew);
    TypeOver(dialog_.get(), "txtReNewPassword", GetParam().typedAgain);
    Click(dialog_.get(), "cmdOK");
    // Every row raises exactly one box, with the Information icon.
    EXPECT_THAT(boxes_.Texts(), ElementsAre(GetParam().message));
    EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Information);
    EXPECT_EQ(dialog_->Tag, GetParam().tag);
    EXPECT_EQ(dialog_->isVisible(), GetParam().staysOpen);
    if (GetParam().staysOpen) { // both boxes emptied, the first one to type again
        EXPECT_EQ(TextOf(dialog_.get(), "txtNewPassword"), "");
        EXPECT_EQ(TextOf(dialog_.get(), "txtReNewPassword"), "");
        EXPECT_TRUE(Control<QLineEdit>(dialog_.get(), "txtNewPassword")->hasFocus());
    }
}

const char* const kSaved = "Your password has been saved";
const char* const kMismatch = "The new and confirmed passwords do not match - You must re-enter "
                              "these before you can continue.";

// Outer blanks are kept and compared, and letter case counts. The first box takes at most twelve
// characters, so "abcdefghijklm" becomes "abcdefghijkl" and matches the second box.
INSTANTIATE_TEST_SUITE_P(
    Boxes, PasswordCases,
    testing::Values(
        PasswordCase{"Matching", "Front desk", "Front desk", "Front desk", kSaved, false},
        PasswordCase{"OuterBlanksAreKept", " secret ", " secret ", " secret ", kSaved, false},
        PasswordCase{"OuterBlanksCount", " abc", "abc ", "", kMismatch, true},
        PasswordCase{"LetterCaseCounts", "Secret", "secret", "", kMismatch, true},
        PasswordCase{"AThirteenthCharacterCannotBeTyped", "abcdefghijklm", "abcdefghijkl",
                     "abcdefghijkl", kSaved, false}),
    [](const testing::TestParamInfo<PasswordCase>& row) { return row.param.name; });

// Two emptied boxes are refused, not reported as saved; the dialog stays open for a password.
TEST_F(ChangePassword, OkWaitsForTypingAndRefusesTwoEmptiedBoxes) {
    // OK starts disabled. Typing "x" and then erasing it leaves OK clickable with both boxes
    // empty.
    EXPECT_FALSE(Control<platform::qt::uHoverButton>(dialog_.get(), "cmdOK")->isEnabled());
    TypeOver(dialog_.get(), "txtNewPassword", "x");
    TypeOver(dialog_.get(), "txtNewPassword", "");
    Click(dialog_.get(), "cmdOK");
    EXPECT_THAT(boxes_.Texts(), ElementsAre("The new password is empty - You must enter a "
                                            "password before you can continue."));
    EXPECT_EQ(boxes_.shown.at(0).icon, platform::MessageIcon::Information);
    EXPECT_EQ(dialog_->Tag, "");
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(Control<QLineEdit>(dialog_.get(), "txtNewPassword")->hasFocus());
}

TEST_F(ChangePassword, CancelEscapeAndTheCloseBoxHandBackNothing) {
    // The three ways of closing the dialog without saving: Cancel, Escape and `close()`.
    for (auto close : std::initializer_list<std::function<void()>>{
             [this] { Click(dialog_.get(), "cmdCancel"); },
             [this] { QTest::keyClick(dialog_.get(), Qt::Key_Escape); },
             [this] { dialog_->close(); }}) {
        dialog_->show();
        TypeOver(dialog_.get(), "txtNewPassword", "typed");
        TypeOver(dialog_.get(), "txtReNewPassword", "typed");
        // `Tag` is set beforehand so the check below shows the close clears it.
        dialog_->Tag = "before";
        close();
        EXPECT_EQ(dialog_->Tag, "");
        EXPECT_FALSE(dialog_->isVisible());
    }
    // None of the closes raises a box.
    EXPECT_THAT(boxes_.Texts(), IsEmpty());
}

} // namespace
