// The Tests and Actions dialog: making it, loading both sequences, the rule that enables a
// sequence's controls, the handlers of the test boxes and fields, and the calls on the OK button
// when the dialog becomes active and every 500 ms.
#include "dialogs/frmTestsAndActions.h"

#include "dialogs/DialogControls.h"
#include "dialogs/TestsAndActionsRules.h"
#include "platform/Drives.h"
#include "platform/qt/uHoverButton.h"
#include "shared/MultimediaAPI.h"
#include "shared/modReg2Ini.h"
#include "shared/modZelvane.h"
#include "shared/toolkit/CoreTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool IsPrimary(std::int16_t index) {
    return index == 0;
}

// The lists' items, text and mount point, in the order of their texts without regard to case
// (items of equal text in the order they came).
using DriveItems = std::vector<std::pair<QString, QString>>;

void SortByText(DriveItems& items) {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

frmTestsAndActions::frmTestsAndActions(QWidget* owner) : HoverDialog(owner) {
    BuildWindow();
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Form_Load();
    NoteWhenSettingsCannotBeSaved(this);
}

frmTestsAndActions::~frmTestsAndActions() = default;

void frmTestsAndActions::Form_Load() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ChangesMade = false;
    Settings = std::make_unique<CSettings>();
    SqlSettings = {};
    FillDriveLists();
    FillDeviceLists();
    chkEnableAlternate->setChecked(Settings->UseAlternateSequence());
    for (std::int16_t i : {0, 1})
        LoadSequence(i);
    for (std::int16_t i : {0, 1}) {
        SqlSettings[i].LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(IsPrimary(i)));
        ShowSqlServer(i);
    }
    for (std::int16_t i : {0, 1})
        LoadActions(i);
    for (std::int16_t i : {0, 1})
        EnableSequenceControls(i);
    Timer1.start();
    QApplication::restoreOverrideCursor();
}

// Every drive of the types 1 to 6, as its mount point and label (a drive without a label as its
// mount point alone), in both lists; the mount table is read once for all of them.
void frmTestsAndActions::FillDriveLists() {
    platform::DriveTable drives;
    DriveItems items;
    for (std::int32_t type = 1; type <= 6; ++type) {
        for (const std::string& mountPoint : drives.MountPointsOfType(type)) {
            std::string label = CoreTools::StripNulls(drives.VolumeLabel(mountPoint));
            std::string text = label.empty() ? mountPoint : mountPoint + "  (" + label + ")";
            items.emplace_back(QString::fromStdString(text), QString::fromStdString(mountPoint));
        }
    }
    SortByText(items);
    for (std::int16_t i : {0, 1}) {
        cboDrive[i]->clear();
        for (const auto& [text, mountPoint] : items)
            cboDrive[i]->addItem(text, mountPoint);
    }
}

// The devices in the order of their numbers, in both sequences' lists.
void frmTestsAndActions::FillDeviceLists() {
    std::int32_t inputs = static_cast<std::int32_t>(waveInGetNumDevs());
    for (std::int32_t n = 1; n <= inputs; ++n)
        for (std::int16_t i : {0, 1})
            CboAudioIn[i]->addItem(QString::fromStdString(WaveInDeviceName(n)));
    std::int32_t outputs = static_cast<std::int32_t>(waveOutGetNumDevs());
    for (std::int32_t n = 1; n <= outputs; ++n)
        for (std::int16_t i : {0, 1})
            cboAudioOut[i]->addItem(QString::fromStdString(WaveOutDeviceName(n)));
    for (QComboBox* list : {CboAudioIn[0], CboAudioIn[1], cboAudioOut[0], cboAudioOut[1]})
        list->setCurrentIndex(-1);
}

void frmTestsAndActions::LoadSequence(std::int16_t i) {
    bool primary = IsPrimary(i);
    for (auto [box, type] : TestBoxes(i))
        box->setChecked(Settings->TestEnabled(primary, type));
    txtPingServer[i]->setText(QString::fromStdString(Settings->TestData(primary, TestPing)));
    txtTime[i]->setText(QString::fromStdString(Settings->TestData(primary, TestWait)));
    txtUNC[i]->setText(QString::fromStdString(Settings->TestData(primary, TestFolder)));
    PreselectDrive(i);
    for (auto [list, type] : {std::pair{CboAudioIn[i], TestWaveIn}, {cboAudioOut[i], TestWaveOut}})
        list->setCurrentIndex(list->findText(
            QString::fromStdString(Settings->TestData(primary, type)), Qt::MatchFixedString));
}

// The stored mount point, compared exactly; else, with the test off or nothing stored, the last
// item.
void frmTestsAndActions::PreselectDrive(std::int16_t i) {
    std::string stored = Settings->TestData(IsPrimary(i), TestDrive);
    QComboBox* list = cboDrive[i];
    list->setCurrentIndex(-1);
    if (Settings->TestEnabled(IsPrimary(i), TestDrive) && !stored.empty())
        list->setCurrentIndex(list->findData(QString::fromStdString(stored)));
    else if (list->count() > 0)
        list->setCurrentIndex(list->count() - 1);
}

// A stored count outside 0 to 99 loads as many actions as a sequence can hold.
void frmTestsAndActions::LoadActions(std::int16_t i) {
    bool primary = IsPrimary(i);
    int count = CoreTools::Clamp(Settings->ActionCount(primary), 0, kMaxActions);
    Actions[i] = Settings->SequenceActions(primary, count);
    lstActions[i]->clear();
    for (const ActionRecord& action : Actions[i])
        lstActions[i]->addItem(QString::fromStdString(action.Name));
    lstActions_Click(i);
}

// The sequence's SQL Server as the user writes it, or nothing when none is set.
void frmTestsAndActions::ShowSqlServer(std::int16_t i) {
    txtSQLServer[i]->setText(SqlSettings[i].IsConfigured()
                                 ? QString::fromStdString(SqlSettings[i].ServerDescription())
                                 : QString());
}

void frmTestsAndActions::EnableSequenceControls(std::int16_t i) {
    if (i != 0 && i != 1)
        return;
    bool active = i == 0 || chkEnableAlternate->isChecked();
    struct Row {
        QCheckBox* box;
        QWidget* field;
        QWidget* button;
    };
    for (const Row& row :
         {Row{chkPing[i], txtPingServer[i], nullptr}, Row{chkUNC[i], txtUNC[i], cmdUNCBrowse[i]},
          Row{chkSQLServer[i], txtSQLServer[i], cmdSQLConnection[i]},
          Row{chkDrive[i], cboDrive[i], nullptr}, Row{chkTime[i], txtTime[i], nullptr},
          Row{ChkAudioIn[i], CboAudioIn[i], nullptr},
          Row{chkAudioOut[i], cboAudioOut[i], nullptr}}) {
        row.box->setEnabled(active);
        row.field->setEnabled(active && row.box->isChecked());
        if (row.button)
            row.button->setEnabled(active && row.box->isChecked());
    }
    QPalette caption = fraActions[i]->palette();
    caption.setColor(QPalette::WindowText,
                     palette().color(active ? QPalette::WindowText : QPalette::Dark));
    fraActions[i]->setPalette(caption);
    lstActions[i]->setEnabled(active);
    cmdAddAction[i]->setEnabled(active);
    lstActions_Click(i);
}

void frmTestsAndActions::chkTest_Click(std::int16_t i) {
    EnableSequenceControls(i);
}

void frmTestsAndActions::chkSQLServer_Click(std::int16_t i) {
    SqlSettings[i == 0 ? 0 : 1].Enabled(chkSQLServer[i]->isChecked());
    EnableSequenceControls(i);
}

void frmTestsAndActions::chkEnableAlternate_Click() {
    EnableSequenceControls(1);
}

void frmTestsAndActions::txtPingServer_KeyPress(std::int16_t, std::int16_t& keyAscii) {
    if (keyAscii == ' ')
        keyAscii = 0;
}

void frmTestsAndActions::txtSQLServer_Change(std::int16_t i) {
    txtSQLServer[i]->setToolTip(txtSQLServer[i]->text());
}

// The dialog becomes the active window when it shows and when a window of the program in front
// of it closes.
void frmTestsAndActions::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    HoverDialog::changeEvent(event);
}

void frmTestsAndActions::Form_Activate() {
    QWidget* focused = focusWidget();
    cmdOK->setFocus();
    cmdOK->RefreshHover();
    if (focused)
        focused->setFocus();
}

void frmTestsAndActions::Timer1_Timer() {
    cmdOK->RefreshHover();
}

void frmTestsAndActions::Form_Unload() {
    Timer1.stop();
    Settings.reset();
}

// The test boxes with their test types, top to bottom.
std::array<std::pair<QCheckBox*, std::int32_t>, 7>
frmTestsAndActions::TestBoxes(std::int16_t i) const {
    return {{{chkPing[i], TestPing},
             {chkTime[i], TestWait},
             {chkSQLServer[i], TestSqlServer},
             {chkUNC[i], TestFolder},
             {chkDrive[i], TestDrive},
             {ChkAudioIn[i], TestWaveIn},
             {chkAudioOut[i], TestWaveOut}}};
}

// The list's selected index, -1 when nothing is selected.
int frmTestsAndActions::SelectedAction(std::int16_t i) const {
    auto selected = lstActions[i]->selectedItems();
    return selected.isEmpty() ? -1 : lstActions[i]->row(selected.first());
}

void frmTestsAndActions::lstActions_Click(std::int16_t i) {
    ActionButtonStates states =
        ActionButtonRule(lstActions[i]->isEnabled(), lstActions[i]->count(), SelectedAction(i));
    cmdAddAction[i]->setEnabled(states.Add);
    cmdActionEdit[i]->setEnabled(states.Edit);
    cmdActionDelete[i]->setEnabled(states.Delete);
    cmdActionUp[i]->setEnabled(states.Up);
    cmdActionDown[i]->setEnabled(states.Down);
}
