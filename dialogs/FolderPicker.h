// The folder picker: BrowseForFolder shows FolderPicker, Qt's own (non-native) file dialog
// choosing a folder, in place of the shell's folder browse dialog. The picker raises the browse
// events to a callback, as the shell's dialog does: when it opens, and (with BIF_VALIDATE) when
// the user confirms a typed name that is not an existing folder; the callback's answer then
// decides whether it closes. Without BIF_NEWDIALOGSTYLE it offers no button to make a new folder.
// Choose is never greyed: it confirms a typed name as Enter does.
#pragma once

#include <QFileDialog>
#include <cstdint>
#include <string>

class QPushButton;
class FolderPicker;

// Flags of the picker.
inline constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 0x1; // folders of the file system only
inline constexpr std::uint32_t BIF_EDITBOX = 0x10;         // a box to type a folder name into
inline constexpr std::uint32_t BIF_VALIDATE = 0x20;        // report a typed name that is no folder
inline constexpr std::uint32_t BIF_NEWDIALOGSTYLE = 0x40;  // with a button that makes a new folder

// Events of the picker, raised to its callback.
inline constexpr int BFFM_INITIALIZED = 1;    // the picker has opened
inline constexpr int BFFM_VALIDATEFAILED = 3; // the user confirmed a typed name that is no folder

// A callback of the picker: the window, the event, its text (for BFFM_VALIDATEFAILED the full
// path of the typed name) and the caller's data. Its answer to BFFM_VALIDATEFAILED: 0 closes the
// picker with the selected folder, anything else keeps it open.
using BrowseCallback = int (*)(FolderPicker& window, int event, const std::string& text,
                               std::intptr_t data);

// Shows the folder picker modally, owned by the window, opened at startPath: the chosen folder,
// or "" when the user cancels (or the picker test hook's path, see shared/toolkit/DialogTools.h).
// The picker always returns folders of the file system only; with BIF_EDITBOX it also reports a
// typed name that is no folder. A null callback stands for BrowseForFolderCallback.
std::string BrowseForFolder(QWidget* ownerWindow, const std::string& title,
                            const std::string& startPath, std::uint32_t flags,
                            BrowseCallback callback);

// The picker's own callback: when it opens it selects the start folder of the last
// BrowseForFolder (DialogTools::DefaultFolder when that was ""); for a typed folder that does not
// exist it asks whether to create it, and creates (with its parents) and selects it on Yes.
// Answers 1 (keep the picker open) on No or when the folder cannot be created, else 0.
int BrowseForFolderCallback(FolderPicker& window, int event, const std::string& text,
                            std::intptr_t data);

class FolderPicker : public QFileDialog {
    Q_OBJECT
public:
    FolderPicker(QWidget* owner, const std::string& title, std::uint32_t flags,
                 BrowseCallback callback);

    // Selects the folder, which becomes the answer unless the user picks another. A folder that
    // does not exist cannot be selected: the default folder is selected in its place.
    void SetSelection(const std::string& path);
    // The folder chosen when the picker was accepted.
    const std::string& Answer() const { return mAnswer; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepChooseEnabled();
    int Raise(int event, const std::string& text);

    std::uint32_t mFlags;
    BrowseCallback mCallback;
    QPushButton* mChoose = nullptr;
    std::string mSelection;
    std::string mAnswer;
};
