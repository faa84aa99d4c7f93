// A fresh machine for the Tests and Actions dialog: two sound devices in an ALSA configuration of
// its own, three mounted file systems and one declared in fstab, a hand-written Settings.ini,
// and the dialog opened in the test's own process.
#pragma once

#include "DialogFixture.h"
#include "dialogs/DialogControls.h"
#include "dialogs/frmAction.h"
#include "dialogs/frmSqlConnection.h"
#include "dialogs/frmTestsAndActions.h"
#include "platform/qt/uHoverButton.h"
#include "tests/support/WindowDriving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <memory>

class TestsAndActionsFixture : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Points ALSA at a configuration written in the root. It defines two null devices, whose
        // hints give the microphone as input and the speakers as output.
        setenv("ALSA_CONFIG_PATH", At("asound.conf").c_str(), 1);
        WriteFile(At("asound.conf"),
                  "pcm.mic { type null }\npcm.speakers { type null }\nnamehint.pcm {\n"
                  " mic \"mic|Desk Microphone|IOIDInput\"\n"
                  " speakers \"speakers|Desk Speakers|IOIDOutput\"\n}\n");
        // The mount table lives under the root's proc. It lists an ext4 root, a vfat stick under
        // /media and an nfs share under /mnt.
        WriteFile(At("proc/self/mountinfo"), "1 0 8:1 / / rw - ext4 /dev/vda rw\n"
                                             "2 1 8:2 / /media/u/STICK rw - vfat /dev/sdc1 rw\n"
                                             "3 1 0:50 / /mnt/nas rw - nfs nas:/vol rw\n");
        // noauto marks this labelled backup as declared but not in the mount table above.
        WriteFile(At("etc/fstab"), "LABEL=Backup /mnt/backup ext4 noauto 0 2\n");
        // The device folders exist but are empty, so no label or block device is found through
        // them.
        std::filesystem::create_directories(At("dev/disk/by-label"));
        std::filesystem::create_directories(At("sys/class/block"));
        std::filesystem::create_directories(LogFolder());
    }

    // The section header brings its own CRLF, so callers must end each of their lines the same
    // way.
    void WriteSettings(const std::string& lines) {
        WriteFile(SettingsFile(), "[General]\r\n" + lines);
    }

    frmTestsAndActions& Open() {
        // Replaces any dialog opened earlier. The fixture owns it, so it closes when the test
        // ends.
        dialog_ = std::make_unique<frmTestsAndActions>(nullptr);
        dialog_->show();
        return *dialog_;
    }

    // Looks a control up by its object name in the open dialog, so Open must come first.
    template <typename T> T* Get(const std::string& name) const {
        return Control<T>(dialog_.get(), name.c_str());
    }
    QCheckBox* Box(const char* name, int index) const {
        return Get<QCheckBox>(IndexedName(name, index));
    }
    QLineEdit* Field(const char* name, int index) const {
        return Get<QLineEdit>(IndexedName(name, index));
    }
    QComboBox* List(const char* name, int index) const {
        return Get<QComboBox>(IndexedName(name, index));
    }
    QListWidget* Actions(int index) const {
        return Get<QListWidget>(IndexedName("lstActions", index));
    }
    // An index of -1 looks up the plain name. Any other index looks up the indexed name, as for
    // control arrays.
    platform::qt::uHoverButton* Button(const char* name, int index = -1) const {
        return Get<platform::qt::uHoverButton>(index < 0 ? name : IndexedName(name, index));
    }

    static void ClickOn(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // Clicks the box's square.
    static void Tick(QCheckBox* box) {
        // Clicks 6 pixels in, at half the box's height, to hit the square and not the label. For a
        // box 20 pixels high, that is the point (6, 10).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    static std::vector<std::string> Items(const QListWidget* list) {
        std::vector<std::string> items;
        for (int row = 0; row < list->count(); ++row)
            items.push_back(list->item(row)->text().toStdString());
        return items;
    }
    static std::vector<std::string> Items(const QComboBox* list) {
        std::vector<std::string> items;
        for (int row = 0; row < list->count(); ++row)
            items.push_back(list->itemText(row).toStdString());
        return items;
    }

    std::unique_ptr<frmTestsAndActions> dialog_;
};
