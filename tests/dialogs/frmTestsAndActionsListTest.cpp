// The Tests and Actions dialog's action lists, edited through the action editor: add, edit
// (also by double-click), move, delete, the limit of 99 actions, and what OK then stores.
#include "TestsAndActionsFixture.h"

#include <QRadioButton>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class ActionList : public TestsAndActionsFixture {
protected:
    // What the editor shows in its other-program group: title, path, command line, wait flag.
    static std::string Shown(frmAction* editor) {
        bool waits = Control<QCheckBox>(editor, "chkWaitForEnd_1")->isChecked();
        return TextOf(editor, "txtOtherName") + "|" + TextOf(editor, "txtOtherPath") + "|" +
               TextOf(editor, "txtCommandLine_1") + "|" + (waits ? "waits" : "-");
    }
    // Runs the editor when it opens: keeps what it showed, types the title (when one is given)
    // and presses OK, or cancels.
    void WhenEditorShows(std::string& shown, const std::string& title = "", bool ok = true) {
        WhenShown<frmAction>([&shown, title, ok](frmAction* editor) {
            shown = Shown(editor);
            if (!title.empty())
                TypeOver(editor, "txtOtherName", title);
            Click(editor, ok ? "cmdOK" : "cmdCancel");
        });
    }
};

TEST_F(ActionList, EditsTheListAndItsRecordsInStep) {
    std::string a = Script("a"), b = Script("b"), c = Script("c"), d = Script("d");
    WriteSettings("PrimaryActionCount=3\r\nPrimaryAction1Name=A\r\nPrimaryAction1Data=" + a +
                  "\r\nPrimaryAction1CommandLine=-a\r\nPrimaryAction1WaitFor=1\r\n"
                  "PrimaryAction2Name=B\r\nPrimaryAction2Data=" +
                  b + "\r\nPrimaryAction3Name=C\r\nPrimaryAction3Data=" + c + "\r\n");
    Open();
    QListWidget* list = Actions(0);
    std::string shown;

    list->setCurrentRow(0);
    WhenEditorShows(shown, "A2");
    ClickOn(Button("cmdActionEdit", 0));
    EXPECT_EQ(shown, "A|" + a + "|-a|waits");
    EXPECT_THAT(Items(list), ElementsAre("A2", "B", "C"));
    EXPECT_EQ(list->currentRow(), 0);

    WhenEditorShows(shown, {}, false);
    ClickOn(Button("cmdAddAction", 0));
    EXPECT_EQ(shown, "|||-"); // a new action starts empty, right after one that had values
    EXPECT_EQ(list->count(), 3);

    WhenShown<frmAction>([&](frmAction* editor) {
        TypeOver(editor, "txtOtherPath", d);
        Click(editor, "cmdOK");
    });
    ClickOn(Button("cmdAddAction", 0));
    EXPECT_THAT(Items(list), ElementsAre("A2", "B", "C", "d"));
    EXPECT_EQ(list->currentRow(), 0); // the new action is not selected

    ClickOn(Button("cmdActionDown", 0));
    EXPECT_THAT(Items(list), ElementsAre("B", "A2", "C", "d"));
    EXPECT_EQ(list->currentRow(), 1);
    WhenEditorShows(shown, {}, false);
    QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(shown, "A2|" + a + "|-a|waits"); // the record moved with its text

    ClickOn(Button("cmdActionUp", 0));
    EXPECT_THAT(Items(list), ElementsAre("A2", "B", "C", "d"));
    list->setCurrentRow(1);
    ClickOn(Button("cmdActionDelete", 0));
    EXPECT_THAT(Items(list), ElementsAre("A2", "C", "d"));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    for (const char* button : {"cmdActionEdit", "cmdActionDelete", "cmdActionUp", "cmdActionDown"})
        EXPECT_FALSE(Button(button, 0)->isEnabled()) << button;

    ClickOn(Button("cmdOK"));
    CSettings settings;
    ASSERT_EQ(settings.ActionCount(true), 3);
    std::vector<std::string> stored;
    for (int k = 1; k <= 3; ++k)
        stored.push_back(settings.ActionName(true, k) + "|" + settings.ActionData(true, k) + "|" +
                         settings.ActionCommandLine(true, k));
    EXPECT_THAT(stored, ElementsAre("A2|" + a + "|-a", "C|" + c + "|", "d|" + d + "|"));
}

TEST_F(ActionList, HoldsAtMost99Actions) {
    std::string program = Script("program");
    WriteSettings("AlternateActionCount=98\r\n");
    Open();
    Tick(Get<QCheckBox>("chkEnableAlternate"));
    EXPECT_TRUE(Button("cmdAddAction", 1)->isEnabled());
    WhenShown<frmAction>([&](frmAction* editor) {
        TypeOver(editor, "txtOtherPath", program);
        Click(editor, "cmdOK");
    });
    ClickOn(Button("cmdAddAction", 1));
    EXPECT_EQ(Actions(1)->count(), 99);
    EXPECT_FALSE(Button("cmdAddAction", 1)->isEnabled());
}

// A count beyond what a sequence holds loads as many actions as it can hold.
TEST_F(ActionList, AStoredCountAbove99LoadsNinetyNine) {
    WriteSettings("PrimaryActionCount=5000\r\nPrimaryAction99Name=last\r\n");
    Open();
    ASSERT_EQ(Actions(0)->count(), 99);
    EXPECT_EQ(Actions(0)->item(98)->text(), "last");
}

} // namespace
