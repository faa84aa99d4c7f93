#include "dialogs/FolderPicker.h"

#include "platform/qt/WindowHandle.h"
#include "shared/toolkit/FileTools.h"

FolderPicker::FolderPicker(QWidget* owner, const platform::BrowseInfo& info)
    : QFileDialog(owner, QString::fromStdString(info.title)), mInfo(info) {
    setObjectName("FolderPicker");
    setAccessibleName(windowTitle());
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::ReadOnly, !(info.flags & platform::BIF_NEWDIALOGSTYLE));
    setFileMode(QFileDialog::Directory);
    if (mInfo.callback)
        mInfo.callback(*this, platform::BFFM_INITIALIZED, "");
}

void FolderPicker::SetSelection(const std::string& path) {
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
