/*
 * BrowseForFolder stores the start folder in a function-local static, then builds and runs a
 * FolderPicker inside DialogTools::PickerAnswer. The picker's constructor raises BFFM_INITIALIZED,
 * so the static must be set first. The default callback reads it and calls SetSelection. When a
 * typed name that is not a folder is accepted, accept raises BFFM_VALIDATEFAILED. The callback may
 * then create the folder and select it, writing mSelection, which accept reads back to close with
 * it.
 */
#include "dialogs/FolderPicker.h"

#include "platform/MessageBox.h"
#include "shared/toolkit/DialogTools.h"
#include "shared/toolkit/FileTools.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>

namespace {

// The start folder of the picker that is open (one at a time).
std::string& PickerStartFolder() {
    // Shared by BrowseForFolder and the callback with no other link between them, so it holds only
    // one picker's start folder at a time.
    static std::string folder;
    return folder;
}

int OfferToCreateFolder(FolderPicker& window, const std::string& folder) {
    auto answer =
        platform::ShowMessageBox("The folder '" + folder +
                                     "' cannot be found\n\nDo you want it to be "
                                     "created for you?",
                                 platform::MessageIcon::Question, platform::MessageButtons::YesNo);
    // 1 keeps the picker open. On success SetSelection records the new folder in mSelection, where
    // accept looks for it.
    if (answer != platform::MessageAnswer::Yes || !FileTools::CreateFolder(folder))
        return 1;
    window.SetSelection(folder);
    return 0;
}

} // namespace

std::string BrowseForFolder(QWidget* ownerWindow, const std::string& title,
                            const std::string& startPath, std::uint32_t flags,
                            BrowseCallback callback) {
    PickerStartFolder() = startPath;
    return DialogTools::PickerAnswer([&] {
        // Folders only is always added, and a typing box always implies validation: BIF_EDITBOX
        // alone (0x10) becomes 0x31.
        flags |= BIF_RETURNONLYFSDIRS;
        if (flags & BIF_EDITBOX)
            flags |= BIF_VALIDATE;
        FolderPicker picker(ownerWindow, title, flags,
                            callback ? callback : BrowseForFolderCallback);
        // A cancel gives "".
        return picker.exec() == QDialog::Accepted ? picker.Answer() : "";
    });
}

int BrowseForFolderCallback(FolderPicker& window, int event, const std::string& text,
                            std::intptr_t) {
    // Any other event answers 0.
    if (event == BFFM_INITIALIZED) {
        const std::string& start = PickerStartFolder();
        window.SetSelection(start.empty() ? DialogTools::DefaultFolder() : start);
    } else if (event == BFFM_VALIDATEFAILED) {
        return OfferToCreateFolder(window, text);
    }
    return 0;
}

FolderPicker::FolderPicker(QWidget* owner, const std::string& title, std::uint32_t flags,
                           BrowseCallback callback)
    : QFileDialog(owner, QString::fromStdString(title)), mFlags(flags), mCallback(callback) {
    setObjectName("FolderPicker");
    setAccessibleName(windowTitle());
    // The Qt-drawn dialog has a QDialogButtonBox child that KeepChooseEnabled can find. Without
    // BIF_NEWDIALOGSTYLE, read-only mode takes away the new-folder button.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::ReadOnly, !(flags & BIF_NEWDIALOGSTYLE));
    setFileMode(QFileDialog::Directory);
    KeepChooseEnabled();
    // Raised from the constructor, before exec(), so the start selection is in place when the
    // picker first shows.
    Raise(BFFM_INITIALIZED, "");
}

int FolderPicker::Raise(int event, const std::string& text) {
    return mCallback ? mCallback(*this, event, text, 0) : 0;
}

// Qt greys Choose while the name box names no existing folder; here such a name is confirmed
// as with Enter, to be offered for creation.
void FolderPicker::KeepChooseEnabled() {
    mChoose = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
    mChoose->installEventFilter(this);
}

bool FolderPicker::eventFilter(QObject* watched, QEvent* event) {
    // Whenever Qt greys Choose, it is enabled again at once; the event still goes on to
    // QFileDialog.
    if (watched == mChoose && event->type() == QEvent::EnabledChange && !mChoose->isEnabled())
        mChoose->setEnabled(true);
    return QFileDialog::eventFilter(watched, event);
}

void FolderPicker::SetSelection(const std::string& path) {
    // A missing path falls back to the default folder rather than leaving the picker on a name
    // that does not exist.
    if (!FileTools::FolderExists(path)) {
        SetSelection(DialogTools::DefaultFolder());
        return;
    }
    mSelection = path;
    selectFile(QString::fromStdString(path));
}

// A typed name that is no folder goes to the callback, which may make and select the folder.
void FolderPicker::accept() {
    // The first selected entry, or "" when there is none.
    std::string chosen = selectedFiles().value(0).toStdString();
    if (!FileTools::FolderExists(chosen)) {
        // Without validation or a callback, a name that is not a folder leaves the picker open
        // with no message.
        if (!(mFlags & BIF_VALIDATE) || !mCallback)
            return;
        // Cleared first, so that only a folder selected by the callback during this raise can
        // count. A nonzero answer, or a selection that still does not exist, keeps the picker
        // open.
        mSelection.clear();
        if (Raise(BFFM_VALIDATEFAILED, chosen) != 0 || !FileTools::FolderExists(mSelection))
            return;
        chosen = mSelection;
    }
    mAnswer = chosen;
    QDialog::accept();
}
