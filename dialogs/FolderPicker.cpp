#include "dialogs/FolderPicker.h"

#include "platform/qt/WindowHandle.h"
#include "shared/toolkit/DialogTools.h"
#include "shared/toolkit/FileTools.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>

FolderPicker::FolderPicker(QWidget* owner, const platform::BrowseInfo& info)
    : QFileDialog(owner, QString::fromStdString(info.title)), mInfo(info) {
    setObjectName("FolderPicker");
    setAccessibleName(windowTitle());
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::ReadOnly, !(info.flags & platform::BIF_NEWDIALOGSTYLE));
    setFileMode(QFileDialog::Directory);
    KeepChooseEnabled();
    if (mInfo.callback)
        mInfo.callback(*this, platform::BFFM_INITIALIZED, "");
}

// Qt greys Choose while the name box names no existing folder; here such a name is confirmed
// as with Enter, to be offered for creation.
void FolderPicker::KeepChooseEnabled() {
    mChoose = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
    mChoose->installEventFilter(this);
}

bool FolderPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mChoose && event->type() == QEvent::EnabledChange && !mChoose->isEnabled())
        mChoose->setEnabled(true);
    return QFileDialog::eventFilter(watched, event);
}

// A folder that does not exist cannot be selected: the picker then opens at the default folder.
void FolderPicker::SetSelection(const std::string& path) {
    if (!FileTools::FolderExists(path)) {
        SetSelection(DialogTools::DefaultFolder());
        return;
    }
    mSelection = path;
    selectFile(QString::fromStdString(path));
}

// A typed name that is no folder goes to the callback, which may make and select the folder.
void FolderPicker::accept() {
    std::string chosen = selectedFiles().value(0).toStdString();
    if (!FileTools::FolderExists(chosen)) {
        if (!(mInfo.flags & platform::BIF_VALIDATE) || !mInfo.callback)
            return;
        mSelection.clear();
        if (mInfo.callback(*this, platform::BFFM_VALIDATEFAILED, chosen) != 0 ||
            !FileTools::FolderExists(mSelection))
            return;
        chosen = mSelection;
    }
    mAnswer = chosen;
    QDialog::accept();
}

void InstallFolderPicker() {
    platform::SetFolderBrowser([](const platform::BrowseInfo& info) -> std::optional<std::string> {
        FolderPicker picker(platform::qt::Widget(info.owner), info);
        if (picker.exec() != QDialog::Accepted)
            return std::nullopt;
        return picker.Answer();
    });
}
