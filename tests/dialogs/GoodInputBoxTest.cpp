// The input box driven as a person would: what is typed, how the box is closed, and what the
// caller gets back, for the parameters' cases; the window's icon, colour, pointer and owner.
#include "DialogFixture.h"
#include "dialogs/frmGoodInputBox.h"
#include "dialogs/modGoodInputBox.h"
#include "platform/qt/uHoverButton.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The five ways a person can close the box. Close maps each one to a click, a key or a window
// close.
enum class Finish { OkButton, Enter, CancelButton, Escape, CloseBox };

// One row of the parameterised test. cancelled is what GoodInputBox returns, answer is what it
// writes back, and shown is the box's display text just before closing, masked when a password
// character is given.
struct InputCase {
    std::string name;
    std::string defaultText;
    std::int32_t maxLength = 0;
    std::string passwordChar;
    bool modal = true;
    std::string typed; // typed at the end of the default text
    Finish finish = Finish::OkButton;
    bool cancelled = false;
    std::string answer;
    std::string shown; // what the box shows before it closes
};

// Lets gtest name a failing row by its name instead of dumping its bytes.
void PrintTo(const InputCase& row, std::ostream* out) {
    *out << row.name;
}

class InputBox : public DialogFixture {
protected:
    // Asks with the parameters and the prompt and title given with blanks around them; the
    // action acts on the box once it shows.
    bool Ask(const InputCase& row, std::string& answer,
             std::function<void(frmGoodInputBox*)> action, QWidget* owner = nullptr,
             const QIcon* icon = nullptr) {
        // The handler is registered before the call, because GoodInputBox does not return until
        // the box has closed.
        WhenVisible<frmGoodInputBox>(std::move(action));
        // The answer is preset so every row proves what the call writes back. The cancelled rows
        // expect "", so a cancel must overwrite the preset too.
        answer = "(unchanged)";
        // The prompt and title carry blanks on purpose: AnswerTheCaller expects them trimmed. The
        // return value is true when the box was cancelled.
        return GoodInputBox("  Please enter the Password:  ", " Settings Password ",
                            row.defaultText, row.maxLength, answer, owner, row.passwordChar,
                            row.modal, 0x8000000F, icon);
    }
    static void Close(frmGoodInputBox* box, Finish finish) {
        switch (finish) {
        case Finish::OkButton:
            QTest::mouseClick(box->cmdOK, Qt::LeftButton);
            break;
        case Finish::Enter:
            QTest::keyClick(box->Text1, Qt::Key_Return);
            break;
        case Finish::CancelButton:
            QTest::mouseClick(box->cmdCancel, Qt::LeftButton);
            break;
        case Finish::Escape:
            QTest::keyClick(box->Text1, Qt::Key_Escape);
            break;
        case Finish::CloseBox:
            // close() stands for the title bar's close box, which the rows expect to cancel like
            // Escape.
            box->close();
            break;
        }
    }
    static void Activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

class InputBoxCases : public InputBox, public testing::WithParamInterface<InputCase> {};

TEST_P(InputBoxCases, AnswerTheCaller) {
    const InputCase& row = GetParam();
    std::string shown, caption, prompt;
    bool topmost = false;
    Qt::WindowModality modality = Qt::NonModal;
    std::string answer;
    bool cancelled = Ask(row, answer, [&](frmGoodInputBox* box) {
        Activate(box);
        // Activating the box selects its whole text (see SwitchingBackSelectsTheWholeTextAgain).
        // End then drops that selection, so what is typed is appended and does not replace the
        // default.
        SpinUntil([box] { return box->Text1->hasFocus(); });
        QTest::keyClick(box->Text1, Qt::Key_End);
        QTest::keyClicks(box->Text1, QString::fromStdString(row.typed));
        shown = box->Text1->displayText().toStdString();
        caption = box->windowTitle().toStdString();
        prompt = box->lblCaption->text().toStdString();
        // Every row expects the box to stay on top. Only its modality follows row.modal:
        // ApplicationModal when modal, NonModal when not.
        topmost = box->windowFlags() & Qt::WindowStaysOnTopHint;
        modality = box->windowModality();
        Close(box, row.finish);
    });
    EXPECT_EQ(cancelled, row.cancelled);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(caption, "Settings Password");
    EXPECT_EQ(prompt, "Please enter the Password:");
    EXPECT_TRUE(topmost);
    EXPECT_EQ(modality, row.modal ? Qt::ApplicationModal : Qt::NonModal);
}

// Forty characters with maxLength 0 show that zero means no limit.
const std::string kForty(40, 'x');

// Worked rows: a limit of 5 cuts "abcdefgh" to "abcde". A default of "abcdef" with a limit of 3
// stays whole, and "gh" is refused. Only '#' of "#@" masks, so "abc" shows as "###".
INSTANTIATE_TEST_SUITE_P(
    Parameters, InputBoxCases,
    testing::Values(
        InputCase{"OkGivesTheTextWithItsBlanks", " keep ", 0, "", true, "x", Finish::OkButton,
                  false, " keep x", " keep x"},
        InputCase{"EnterAccepts", "", 0, "", true, "abc", Finish::Enter, false, "abc", "abc"},
        InputCase{"AnEmptyAnswerIsNoCancel", "", 0, "", true, "", Finish::OkButton, false, "", ""},
        InputCase{"CancelForgetsTheText", "", 0, "", true, "abc", Finish::CancelButton, true, "",
                  "abc"},
        InputCase{"EscapeCancels", "def", 0, "", true, "", Finish::Escape, true, "", "def"},
        InputCase{"TheCloseBoxCancels", "def", 0, "", true, "g", Finish::CloseBox, true, "",
                  "defg"},
        InputCase{"NoLimit", "", 0, "", true, kForty, Finish::OkButton, false, kForty, kForty},
        InputCase{"TypingStopsAtTheLimit", "", 5, "", true, "abcdefgh", Finish::OkButton, false,
                  "abcde", "abcde"},
        InputCase{"ALongerDefaultStaysWhole", "abcdef", 3, "", true, "gh", Finish::OkButton, false,
                  "abcdef", "abcdef"},
        InputCase{"TheFirstPasswordCharacterMasks", "", 0, "#@", true, "abc", Finish::Enter, false,
                  "abc", "###"},
        InputCase{"ModelessAsksAsWell", "", 0, "*", false, "m", Finish::OkButton, false, "m", "*"}),
    [](const testing::TestParamInfo<InputCase>& row) { return row.param.name; });

// The icon is compared by cacheKey. A given icon wins over the owner's, and without an owner the
// application's icon is used. Every case expects the window colour to be the palette's button
// colour.
TEST_F(InputBox, TakesTheOwnersIconOrItsOwnAndTheButtonFaceColour) {
    QWidget owner;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    owner.setWindowIcon(QIcon(red));
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    QIcon given(blue);
    struct Case {
        const char* name;
        QWidget* owner;
        const QIcon* icon;
        qint64 expected;
    };
    for (const Case& c : {Case{"given", &owner, &given, given.cacheKey()},
                          Case{"owner's", &owner, nullptr, owner.windowIcon().cacheKey()},
                          Case{"own", nullptr, nullptr, QApplication::windowIcon().cacheKey()}}) {
        qint64 shown = 0;
        QColor background;
        std::string answer;
        Ask(
            {}, answer,
            [&](frmGoodInputBox* box) {
                shown = box->windowIcon().cacheKey();
                background = box->palette().color(QPalette::Window);
                // Closing cancels the box, and the return value is not needed here.
                box->close();
            },
            c.owner, c.icon);
        EXPECT_EQ(shown, c.expected) << c.name;
        EXPECT_EQ(background, QApplication::palette().color(QPalette::Button)) << c.name;
    }
}

TEST_F(InputBox, ShowsTheOwnerAgainAndTheDefaultPointerWhenActive) {
    QWidget owner;
    // The override cursor stands for the caller's busy pointer. Once the box is active, no
    // override cursor may be left.
    QApplication::setOverrideCursor(Qt::WaitCursor); // the caller's hourglass
    bool hourglassGone = false;
    std::string answer;
    Ask(
        {}, answer,
        [&](frmGoodInputBox* box) {
            Activate(box);
            hourglassGone = QApplication::overrideCursor() == nullptr;
            box->close();
        },
        &owner);
    EXPECT_TRUE(hourglassGone);
    // The owner was never shown by the test, so its visibility afterwards comes from the box.
    EXPECT_TRUE(owner.isVisible());
}

TEST_F(InputBox, SwitchingBackSelectsTheWholeTextAgain) {
    QWidget other;
    other.show();
    std::string selected;
    std::string answer;
    InputCase row;
    row.defaultText = "typed";
    Ask(row, answer, [&](frmGoodInputBox* box) {
        Activate(box);
        // End clears the selection made on the first activation, so any selection read later must
        // come from switching back.
        QTest::keyClick(box->Text1, Qt::Key_End);
        Activate(&other);
        Activate(box);
        SpinUntil([box] { return box->Text1->hasSelectedText(); });
        selected = box->Text1->selectedText().toStdString();
        box->close();
    });
    EXPECT_EQ(selected, "typed");
}

} // namespace
