// The toolkit's pickers: the open-file dialog with its executables filter, the folder chooser of
// the program settings, and the test hook that answers any picker without a window.
#include "DialogFixture.h"
#include "dialogs/FolderPicker.h"
#include "dialogs/QtDialogTools.h"

#include <QLineEdit>
#include <QListView>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Adds two helpers to the shared dialog fixture: one asks for an executable as the action editor
// does, and one reads back what the file dialog lists.
class Pickers : public DialogFixture {
protected:
    // The filter is passed with an explicit length of 18 because it holds NUL separators: "All
    // Executables" is 15 characters, plus NUL, "*" and NUL. Without the length, the string would
    // stop at the first NUL. The dialog shows this filter as "All Executables (*)".
    static std::string OpenExecutable(const std::string& fileName) {
        return DialogTools::ShowOpenDialog(
            nullptr, "", 0, std::string("All Executables\0*\0", 18), fileName, "",
            DialogTools::OFN_EXPLORER | DialogTools::OFN_FILEMUSTEXIST |
                DialogTools::OFN_EXECUTABLESONLY,
            "Select an executable for the Action");
    }
    // The names that the dialog lists in its folder, once it has read the folder.
    static std::vector<std::string> Listed(QFileDialog* dialog, size_t expected) {
        // Finds the list by Qt's object name inside the file dialog, which only works because the
        // dialog is Qt's own widget and not a native window.
        auto* view = dialog->findChild<QListView*>("listView");
        std::vector<std::string> names;
        // The dialog reads its folder in the background, so the rows are read again on each pass
        // until enough have arrived. If the wait runs out, fewer names come back and the caller's
        // expectation fails.
        SpinUntil([&] {
            names.clear();
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                names.push_back(view->model()
                                    ->index(row, 0, view->rootIndex())
                                    .data()
                                    .toString()
                                    .toStdString());
            // Waits for at least the expected count, so an extra row cannot make the wait hang.
            return names.size() >= expected;
        });
        return names;
    }
};

TEST_F(Pickers, TheOpenDialogListsFoldersAndExecutablesAndWantsAnExistingFile) {
    std::string folder = At("home/programs");
    std::filesystem::create_directories(folder + "/bin");
    WriteFile(folder + "/notes.txt", "text");
    WriteFile(folder + "/start.sh", "#!/bin/sh\n");
    // Only start.sh gets the execute bit. notes.txt stays plain, and the executables-only flag
    // keeps it out of the list, while the folder bin is still listed.
    chmod((folder + "/start.sh").c_str(), 0755);
    std::vector<std::string> listed;
    std::string title;
    QStringList filters;
    bool openAfterMissing = false;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle().toStdString();
        filters = dialog->nameFilters();
        listed = Listed(dialog, 2);
        // "missing" does not exist, so the must-exist flag raises the "File not found" box. The
        // recorder answers that box, and the dialog stays open for the second name.
        TypeAndConfirm(NameBox(dialog), "missing");
        openAfterMissing = dialog->isVisible();
        TypeAndConfirm(NameBox(dialog), "start.sh");
    });
    // Starting from a file in the folder makes the dialog open there, so "start.sh" typed on its
    // own resolves inside that folder.
    EXPECT_EQ(OpenExecutable(folder + "/notes.txt"), folder + "/start.sh");
    EXPECT_EQ(title, "Select an executable for the Action");
    EXPECT_EQ(filters, QStringList{"All Executables (*)"});
    EXPECT_THAT(listed, UnorderedElementsAre("bin", "start.sh"));
    EXPECT_TRUE(openAfterMissing);
    EXPECT_THAT(boxes_.Texts(),
                ElementsAre("missing\nFile not found.\nCheck the file name and try again."));
}

TEST_F(Pickers, CancelledPickersAnswerWithNothing) {
    WhenShown<QFileDialog>([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(OpenExecutable(""), "");
    WhenShown<QFileDialog>([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(DialogTools::ChooseFolder(nullptr, "Select Logs Folder", Home(), true, 0), "");
}

// The program settings' folder chooser offers to create a typed folder.
TEST_F(Pickers, ChooseFolderCreatesATypedFolder) {
    std::string typed = At("home/logs/new");
    // Answers Yes to the question about creating the typed folder that does not exist.
    boxes_.answer = platform::MessageAnswer::Yes;
    std::string title;
    WhenShown<QFileDialog>([&](QFileDialog* picker) {
        title = picker->windowTitle().toStdString();
        TypeAndConfirm(NameBox(picker), typed);
    });
    EXPECT_EQ(DialogTools::ChooseFolder(nullptr, "Select Logs Folder", Home(), true, 0), typed);
    EXPECT_EQ(title, "Select Logs Folder");
    EXPECT_TRUE(std::filesystem::is_directory(typed));
}

TEST_F(Pickers, TheNextChosenPathAnswersOnePickerWithoutAWindow) {
    // The path set here answers the next picker without showing a window, so no handler is needed.
    DialogTools::SetNextChosenPath("/srv/chosen");
    EXPECT_EQ(OpenExecutable(""), "/srv/chosen");
    DialogTools::SetNextChosenPath("");
    EXPECT_EQ(DialogTools::ChooseFolder(nullptr, "Select Logs Folder", Home(), true, 0), "");
    DialogTools::SetNextChosenPath("/srv/share");
    EXPECT_EQ(BrowseForFolder(nullptr, "Select Share to test for", "", 0x50, nullptr),
              "/srv/share");
    // The earlier answers have been used up, so this picker shows a real window and must be closed
    // with Escape.
    WhenShown<QFileDialog>([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(OpenExecutable(""), ""); // used up: the next picker shows again
}

} // namespace
