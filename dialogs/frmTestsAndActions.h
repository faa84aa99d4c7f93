// frmTestsAndActions: the modal dialog "Zelvane - Tests and Actions", in which the user edits
// both sequences at once: which tests are enabled with which argument, and the ordered list of
// actions. It works on its own settings object and its own copies of both sequences; nothing
// reaches the settings before OK has checked and saved everything; a save that fails is reported
// and leaves the dialog open with every entry; a user who cannot save is told so when it opens.
// Controls that exist once per sequence are pairs, index 0 the primary and index 1 the alternate
// sequence, and each of their handlers receives the index.
//
// Use: frmTestsAndActions dialog(owner) loads both sequences; dialog.exec() shows it modally;
// afterwards ChangesMade tells whether OK saved them.
#pragma once

#include "dialogs/HoverDialog.h"
#include "shared/ActionRecord.h"
#include "shared/CSettings.h"
#include "shared/toolkit/SqlConnectionInfo.h"

#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
namespace platform::qt {
class uHoverButton;
}
struct SequenceEntries;

class frmTestsAndActions : public HoverDialog {
    Q_OBJECT
public:
    explicit frmTestsAndActions(QWidget* owner);
    ~frmTestsAndActions() override;

    // True once OK has saved; it keeps its value after the dialog has closed.
    bool ChangesMade = false;

protected:
    void changeEvent(QEvent* event) override;

private:
    template <typename Control> using Pair = std::array<Control*, 2>;

    // The window (frmTestsAndActionsLayout.cpp).
    void BuildWindow();
    void BuildSequence(std::int16_t index);
    void BuildTests(std::int16_t index, QWidget* frame);
    void BuildActions(std::int16_t index, QWidget* frame);
    void ConnectHandlers(std::int16_t index);

    // Loading and enabling.
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void FillDriveLists();
    void FillDeviceLists();
    void LoadSequence(std::int16_t index);
    void LoadActions(std::int16_t index);
    void PreselectDrive(std::int16_t index);
    void ShowSqlServer(std::int16_t index);
    void EnableSequenceControls(std::int16_t index);
    void chkTest_Click(std::int16_t index);
    void chkSQLServer_Click(std::int16_t index);
    void chkEnableAlternate_Click();
    void txtPingServer_KeyPress(std::int16_t index, std::int16_t& keyAscii);
    void txtSQLServer_Change(std::int16_t index);
    void Timer1_Timer();
    std::array<std::pair<QCheckBox*, std::int32_t>, 7> TestBoxes(std::int16_t index) const;
    void lstActions_Click(std::int16_t index);
    int SelectedAction(std::int16_t index) const;

    // Action list editing (frmTestsAndActionsList.cpp).
    void lstActions_DblClick(std::int16_t index);
    void cmdAddAction_Click(std::int16_t index);
    void cmdActionEdit_Click(std::int16_t index);
    void cmdActionDelete_Click(std::int16_t index);
    void cmdActionUp_Click(std::int16_t index);
    void cmdActionDown_Click(std::int16_t index);
    void SwapActions(std::int16_t index, int upper);
    void cmdCancel_Click();

    // Checking and saving, and the SQL Server and share buttons (frmTestsAndActionsSave.cpp).
    void cmdOK_Click();
    SequenceEntries EntriesOf(std::int16_t index) const;
    QWidget* TestField(std::int16_t index, std::int32_t testType) const;
    void SaveSequence(std::int16_t index, RegUpdate& update);
    void SaveSqlSettings(RegUpdate& update);
    std::string TestDataOf(std::int16_t index, std::int32_t testType) const;
    void cmdSQLConnection_Click(std::int16_t index);
    void cmdUNCBrowse_Click(std::int16_t index);

    std::unique_ptr<CSettings> Settings;
    std::array<std::vector<ActionRecord>, 2> Actions; // record k is list row k
    std::array<SqlConnectionInfo, 2> SqlSettings;
    QTimer Timer1;

    Pair<QGroupBox> fraPrimary{};
    Pair<QGroupBox> fraTests{};
    Pair<QGroupBox> fraActions{};
    QCheckBox* chkEnableAlternate = nullptr;
    Pair<QCheckBox> chkPing{}, chkTime{}, chkSQLServer{}, chkUNC{}, chkDrive{}, ChkAudioIn{},
        chkAudioOut{};
    Pair<QLineEdit> txtPingServer{}, txtTime{}, txtSQLServer{}, txtUNC{};
    Pair<platform::qt::uHoverButton> cmdSQLConnection{}, cmdUNCBrowse{};
    Pair<QComboBox> cboDrive{}, CboAudioIn{}, cboAudioOut{};
    Pair<QListWidget> lstActions{};
    Pair<platform::qt::uHoverButton> cmdAddAction{}, cmdActionEdit{}, cmdActionDelete{},
        cmdActionUp{}, cmdActionDown{};
    platform::qt::uHoverButton* cmdOK = nullptr;
};
