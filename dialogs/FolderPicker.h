// The folder picker: Qt's own (non-native) file dialog choosing a folder, standing in for the
// shell's folder browse dialog behind platform::SHBrowseForFolder. It raises the browse events to
// the caller's callback: when it opens, and (with BIF_VALIDATE) when the user confirms a typed
// name that is not an existing folder; the callback's answer then decides whether it closes.
// Without BIF_NEWDIALOGSTYLE it offers no button to make a new folder. Choose is never greyed:
// it confirms a typed name as Enter does.
#pragma once

#include "platform/FolderBrowser.h"

#include <QFileDialog>

class QPushButton;
#include <string>

class FolderPicker : public QFileDialog, public platform::FolderBrowseWindow {
    Q_OBJECT
public:
    FolderPicker(QWidget* owner, const platform::BrowseInfo& info);

    void SetSelection(const std::string& path) override;
    // The folder chosen when the picker was accepted.
    const std::string& Answer() const { return mAnswer; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepChooseEnabled();

    QPushButton* mChoose = nullptr;
    platform::BrowseInfo mInfo;
    std::string mSelection;
    std::string mAnswer;
};

// Makes the picker the folder browser of the program (once, by the program with the GUI).
void InstallFolderPicker();
