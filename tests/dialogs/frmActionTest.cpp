// The action editor: the product group from a product list file of the test's own, the other
// program group, the checks of OK, Cancel, the browse button and the trace lines of loading.
#include "dialogs/frmAction.h"
#include "DialogFixture.h"
#include "platform/Text.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/CoreTools.h"
#include "shared/toolkit/DialogTools.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/WindowDriving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// `SetUp` writes two product programs under the root's opt folder and a product list naming them.
// `program_` is an other-program script whose name holds a blank.
class ActionEditor : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        desk_ = At("opt/Veltrane/desk");
        WriteFile(desk_, "program");
        WriteFile(At("opt/Veltrane/till"), "program");
        // Fields are split by '#': name, path with a folder placeholder, command line and a flag.
        // The first test shows "--front" and "1" become the command line and a ticked Start
        // minimized.
        WriteFile(ProductFile(), "Front Desk#<PROGRAMFILES>/Veltrane/desk#--front#1\n"
                                 "Till#<programfiles64>/Veltrane/till\n");
        program_ = Script("stock report");
    }
    std::string ProductFile() const { return At("orvprod.cfg"); }

    static QLineEdit* Box(QWidget* editor, const char* name) {
        return Control<QLineEdit>(editor, name);
    }
    static QCheckBox* Tick(QWidget* editor, const char* name) {
        return Control<QCheckBox>(editor, name);
    }
    // The editor of the given action, shown; the action runs on it while it is open.
    void Edit(frmAction& editor, const ActionRecord& action, std::function<void(frmAction*)> act) {
        editor.ActionName = action.Name;
        editor.ActionPath = action.Data;
        editor.ActionCommandLine = action.CommandLine;
        editor.ActionWaitFor = action.WaitFor;
        editor.ActionStartMinimized = action.StartMinimized;
        WhenShown<frmAction>(act);
        editor.ShowModal();
    }
    // Reads what the editor holds through `GetAction` into a fresh record.
    static ActionRecord Result(const frmAction& editor) {
        ActionRecord record;
        editor.GetAction(record);
        return record;
    }

    std::string desk_;
    std::string program_;
};

// An empty action opens with the product option chosen but no product. The first OK refuses and
// focuses the list; choosing index 0 loads that product's presets; the second OK accepts.
TEST_F(ActionEditor, ANewActionWantsAProductChosenAndTakesItsPresets) {
    frmAction editor(nullptr, ProductFile());
    bool productSelected = false;
    int chosenBefore = 0;
    Edit(editor, {}, [&](frmAction* window) {
        productSelected = Control<QRadioButton>(window, "optORVProduct")->isChecked();
        chosenBefore = Control<QComboBox>(window, "cboORVProduct")->currentIndex();
        Click(window, "cmdOK");
        // After the refusal the focus goes to the product list, where the choice is missing.
        EXPECT_EQ(window->focusWidget(), Control<QWidget>(window, "cboORVProduct"));
        Control<QComboBox>(window, "cboORVProduct")->setCurrentIndex(0);
        EXPECT_EQ(Box(window, "txtCommandLine_0")->text(), "--front");
        EXPECT_TRUE(Tick(window, "chkStartMinimized_0")->isChecked());
        EXPECT_FALSE(Tick(window, "chkWaitForEnd_0")->isChecked());
        Click(window, "cmdOK");
    });
    EXPECT_TRUE(productSelected);
    EXPECT_EQ(chosenBefore, -1);
    EXPECT_THAT(boxes_.Texts(),
                ElementsAre("You must choose a Veltrane/Orvanta Application from the list!"));
    EXPECT_TRUE(editor.DataChanged);
    ActionRecord result = Result(editor);
    EXPECT_EQ(result.Name, "Front Desk");
    // `desk_` is `At("opt/Veltrane/desk")`, the path `<PROGRAMFILES>` resolves to; the trace test
    // shows `ProgramFiles` is `At("opt")`.
    EXPECT_EQ(result.Data, desk_);
    EXPECT_EQ(result.CommandLine, "--front");
    EXPECT_TRUE(result.StartMinimized);
}

// A stored path that matches a product but for letter case shows that product with the stored
// command line and flags; OK names the action after the list.
TEST_F(ActionEditor, AStoredProductPathSelectsTheProduct) {
    frmAction editor(nullptr, ProductFile());
    // The stored path is `desk_` in capitals, so it matches only when letter case is ignored. Its
    // flags are wait for end ticked and start minimized not.
    ActionRecord stored{"Old name", QString::fromStdString(desk_).toUpper().toStdString(), "-x",
                        true, false};
    Edit(editor, stored, [&](frmAction* window) {
        EXPECT_TRUE(Control<QRadioButton>(window, "optORVProduct")->isChecked());
        EXPECT_EQ(Control<QComboBox>(window, "cboORVProduct")->currentText(), "Front Desk");
        EXPECT_EQ(Box(window, "txtCommandLine_0")->text(), "-x");
        EXPECT_TRUE(Tick(window, "chkWaitForEnd_0")->isChecked());
        EXPECT_FALSE(Tick(window, "chkStartMinimized_0")->isChecked());
        // The other-program path box is disabled while the product option is chosen.
        EXPECT_FALSE(Box(window, "txtOtherPath")->isEnabled());
        Click(window, "cmdOK");
    });
    ActionRecord result = Result(editor);
    // OK takes the list's name and path, replacing "Old name" and the capitalised path, but keeps
    // the stored command line and flags.
    EXPECT_EQ(result.Name, "Front Desk");
    EXPECT_EQ(result.Data, desk_);
    EXPECT_EQ(result.CommandLine, "-x");
    EXPECT_TRUE(result.WaitFor);
}

TEST_F(ActionEditor, AnyOtherProgramIsCheckedAndStoredTrimmed) {
    struct Case {
        const char* name;
        std::string title;
        std::string path;
        std::string commandLine;
        std::string message;     // the first OK's message, "" when it is accepted
        std::string storedTitle; // after OK is accepted
        std::string shownTitle;  // in the box when the window closes
    };
    // A file of zero bytes counts as not found, the same as a missing one.
    std::string empty = At("empty program");
    WriteFile(empty, "");
    const std::string& program = program_;
    for (const Case& c : {
             // Rows: a path of blanks only, a missing file, an empty file, entries with blanks
             // around them, and an empty title. The blanks row is stored trimmed but keeps its
             // blanks in the box; the empty-title row takes "stock report" from the file name.
             Case{"no path", "Report", "  ", "", "You must choose a Program to run!", "", ""},
             Case{"no such program", "Report", At("nowhere"), "",
                  "The Program you have entered cannot be found!", "", ""},
             Case{"an empty program file", "Report", empty, "",
                  "The Program you have entered cannot be found!", "", ""},
             Case{"blanks around the entries", "  Report ", " " + program + "  ", "  -q 1  ", "",
                  "Report", "  Report "},
             Case{"the title from the file name", "", program, "", "", "stock report",
                  "stock report"},
         }) {
        // Cleared per case so `ElementsAre` sees only the boxes this case raised.
        boxes_.shown.clear();
        frmAction editor(nullptr, ProductFile());
        std::string shownTitle;
        // The stored path is not a listed product, so the editor opens with the other-program
        // option chosen.
        Edit(editor, {"Stored", program_ + ".old", "", false, false}, [&](frmAction* window) {
            EXPECT_TRUE(Control<QRadioButton>(window, "optOther")->isChecked()) << c.name;
            EXPECT_EQ(Box(window, "txtOtherName")->text(), "Stored") << c.name;
            TypeOver(window, "txtOtherName", c.title);
            TypeOver(window, "txtOtherPath", c.path);
            TypeOver(window, "txtCommandLine_1", c.commandLine);
            Click(window, "cmdOK");
            // On a refusal the focus goes to the path box, and Cancel then closes the editor so
            // `ShowModal` returns.
            if (!c.message.empty()) {
                EXPECT_EQ(window->focusWidget(), Control<QWidget>(window, "txtOtherPath"))
                    << c.name;
                Click(window, "cmdCancel");
            }
            shownTitle = Box(window, "txtOtherName")->text().toStdString();
        });
        if (!c.message.empty()) {
            EXPECT_THAT(boxes_.Texts(), ElementsAre(c.message)) << c.name;
            EXPECT_FALSE(editor.DataChanged) << c.name;
            continue;
        }
        EXPECT_THAT(boxes_.shown, IsEmpty()) << c.name;
        ActionRecord result = Result(editor);
        EXPECT_EQ(result.Name, c.storedTitle) << c.name;
        // Read from the box after OK, so trimming is shown to touch only the stored record, while
        // the file-name title also appears in the box.
        EXPECT_EQ(shownTitle, c.shownTitle) << c.name;
        EXPECT_EQ(result.Data, program_) << c.name;
        // For example, "  -q 1  " is stored as "-q 1".
        EXPECT_EQ(result.CommandLine, platform::TrimBlanks(c.commandLine)) << c.name;
    }
}

// Filling the product list chooses nothing, so the product group of another program's action
// keeps its empty, unticked state rather than the first product's presets.
TEST_F(ActionEditor, AnotherProgramLeavesTheProductGroupEmpty) {
    frmAction editor(nullptr, ProductFile());
    // An other-program action with both flags set. The product list then has no current item, and
    // the product group's own controls stay empty and unticked.
    Edit(editor, {"Stored", program_, "-v", true, true}, [&](frmAction* window) {
        EXPECT_EQ(Control<QComboBox>(window, "cboORVProduct")->currentIndex(), -1);
        EXPECT_EQ(Box(window, "txtCommandLine_0")->text(), "");
        EXPECT_FALSE(Tick(window, "chkStartMinimized_0")->isChecked());
        EXPECT_FALSE(Tick(window, "chkWaitForEnd_0")->isChecked());
        EXPECT_EQ(Box(window, "txtCommandLine_1")->text(), "-v");
        Click(window, "cmdCancel");
    });
}

// A program named without a folder is looked for on the PATH, as starting it does, and is
// stored as typed.
TEST_F(ActionEditor, AProgramNamedWithoutAFolderIsFoundOnThePath) {
    // The scripts folder goes first on the `PATH`. The accepted row needs "stock report" to be
    // found in a `PATH` folder.
    ScopedEnvironment path("PATH", At("scripts") + ":" + ScopedEnvironment::Value("PATH"));
    WriteFile(At("work/stray tool"), "program"); // in the working folder, in none of the PATH
    std::filesystem::path before = std::filesystem::current_path();
    // With the working folder set to work, the rejected row shows that a bare name found only
    // there does not count. The folder is restored at the end, and no `ASSERT` in between can
    // return before that.
    std::filesystem::current_path(At("work"));
    struct Case {
        const char* name;
        std::string typed;
        bool accepted;
    };
    for (const Case& c : {Case{"on the path", "stock report", true},
                          Case{"on no folder of the path", "stray tool", false}}) {
        boxes_.shown.clear();
        frmAction editor(nullptr, ProductFile());
        Edit(editor, {}, [&](frmAction* window) {
            Control<QRadioButton>(window, "optOther")->click();
            TypeOver(window, "txtOtherPath", c.typed);
            Click(window, "cmdOK");
            if (!c.accepted)
                Click(window, "cmdCancel");
        });
        // An accepted case changes the data and raises no box; a rejected one does the reverse.
        EXPECT_EQ(editor.DataChanged, c.accepted) << c.name;
        EXPECT_EQ(boxes_.shown.empty(), c.accepted) << c.name;
        if (c.accepted) {
            // A bare name is stored as typed, not as the full path the lookup found.
            EXPECT_EQ(Result(editor).Data, c.typed) << c.name;
        }
    }
    std::filesystem::current_path(before);
}

// Enter on a check box or an option button presses OK and ticks or chooses nothing.
TEST_F(ActionEditor, EnterOnACheckBoxOrOptionPressesOk) {
    // For each of these controls, Return must act as OK rather than toggling the control.
    for (const char* focused : {"chkWaitForEnd_1", "chkStartMinimized_1", "optOther"}) {
        frmAction editor(nullptr, ProductFile());
        Edit(editor, {"Stored", program_, "", false, false}, [&](frmAction* window) {
            QWidget* control = Control<QWidget>(window, focused);
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
        });
        EXPECT_TRUE(editor.DataChanged) << focused;
        ActionRecord result = Result(editor);
        // Both flags stay unticked, so Return did not tick a check box.
        EXPECT_FALSE(result.WaitFor || result.StartMinimized) << focused;
    }
}

TEST_F(ActionEditor, CancelLeavesTheValuesAsTheyWereGiven) {
    frmAction editor(nullptr, ProductFile());
    ActionRecord stored{"Stored", program_, "-v", true, true};
    Edit(editor, stored, [&](frmAction* window) {
        TypeOver(window, "txtOtherName", "Changed");
        Control<QRadioButton>(window, "optORVProduct")->click();
        // Escape discards both the typed title and the switch to the product option.
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_FALSE(editor.DataChanged);
    ActionRecord result = Result(editor);
    // `std::tie` compares all five fields in a single check.
    EXPECT_EQ(std::tie(result.Name, result.Data, result.CommandLine, result.WaitFor,
                       result.StartMinimized),
              std::tie(stored.Name, stored.Data, stored.CommandLine, stored.WaitFor,
                       stored.StartMinimized));
}

TEST_F(ActionEditor, WithoutProductsOnlyTheOtherGroupIsOffered) {
    // The product file's folder does not exist, so no products load and the product option and
    // list are disabled.
    frmAction editor(nullptr, At("no such/orvprod.cfg"));
    Edit(editor, {}, [&](frmAction* window) {
        EXPECT_TRUE(Control<QRadioButton>(window, "optOther")->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(window, "optORVProduct")->isEnabled());
        EXPECT_FALSE(Control<QComboBox>(window, "cboORVProduct")->isEnabled());
        EXPECT_EQ(Control<QComboBox>(window, "cboORVProduct")->currentText(),
                  "<No Veltrane products found in default folders>");
        EXPECT_TRUE(Box(window, "txtOtherPath")->isEnabled());
        Click(window, "cmdCancel");
    });
}

TEST_F(ActionEditor, TheBrowseButtonTakesTheChosenProgram) {
    frmAction editor(nullptr, ProductFile());
    Edit(editor, {"Stored", "/opt/old", "", false, false}, [&](frmAction* window) {
        // An empty chosen path stands for a cancelled browse, and the path box keeps "/opt/old".
        DialogTools::SetNextChosenPath("");
        Click(window, "cmdOtherBrowse");
        EXPECT_EQ(Box(window, "txtOtherPath")->text(), "/opt/old");
        DialogTools::SetNextChosenPath(program_);
        Click(window, "cmdOtherBrowse");
        EXPECT_EQ(Box(window, "txtOtherPath")->text().toStdString(), program_);
        Click(window, "cmdCancel");
    });
}

// The x86 folders have no place on Linux: their lookups give nothing and fall back.
TEST_F(ActionEditor, LoadingTracesTheFoldersItLooksUp) {
    // Level 10 with a folder ending in '/' makes loading write trace files there. Level 0 below
    // stops it before the files are read.
    CoreTools::SetDebugLevel(10);
    CoreTools::SetDebugPath(At("trace/"));
    frmAction editor(nullptr, ProductFile());
    Edit(editor, {}, [](frmAction* window) { QTest::keyClick(window, Qt::Key_Escape); });
    CoreTools::SetDebugLevel(0);
    std::string trace;
    // All trace files are joined into one text, so the lines may be spread over several files.
    for (const auto& file : std::filesystem::directory_iterator(At("trace")))
        trace += ReadFile(file.path());
    size_t at = 0;
    for (const std::string& line : std::vector<std::string>{
             "ProgramFiles86=\r\n", "ProgramFiles=" + At("opt") + "\r\n",
             "ProgramFilesCommon86=\r\n", "ProgramFilesCommon=" + At("opt/common") + "\r\n",
             "ProgramFiles64=" + At("opt") + "\r\n",
             "ProgramFilesCommon64=" + At("opt/common") + "\r\n"}) {
        // Each search starts where the previous line was found, so the lines must appear in this
        // order. Lines end in "\r\n", and the 86 folders have empty values.
        at = trace.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << trace;
    }
}

} // namespace
