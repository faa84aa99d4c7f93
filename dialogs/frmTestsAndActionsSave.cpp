// The Tests and Actions dialog's OK: every check first (the first that fails shows its message
// and moves the focus), then every setting of both sequences saved in one change of the settings
// file (the connections' passwords first), one log entry, ChangesMade; and the two test buttons
// that edit a sequence's SQL Server connection and pick a share.
#include "dialogs/DialogControls.h"
#include "dialogs/FolderPicker.h"
#include "dialogs/TestsAndActionsRules.h"
#include "dialogs/frmSqlConnection.h"
#include "dialogs/frmTestsAndActions.h"
#include "platform/qt/uHoverButton.h"
#include "shared/EventLog.h"
#include "shared/modReg2Ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

// The connection profile of the related product, the starting point of a sequence that has no
// connection of its own.
const char* const kCorvanisProfileKey = "Corvanis v3\\Profiles\\Profile1\\File Locations";

std::string TextOf(const QLineEdit* box) {
    return box->text().toStdString();
}

} // namespace

void frmTestsAndActions::cmdOK_Click() {
    auto failed = FirstFailedCheck(EntriesOf(0), EntriesOf(1), chkEnableAlternate->isChecked());
    if (failed) {
        QWidget* focus = nullptr;
        if (failed->FocusOn == FailedCheck::Focus::TestField)
            focus = TestField(static_cast<std::int16_t>(failed->Sequence), failed->TestType);
        else if (failed->FocusOn == FailedCheck::Focus::AddAction)
            focus = cmdAddAction[failed->Sequence];
        Complain(failed->Message, focus);
        return;
    }
    RegUpdate& update = Settings->BeginUpdate();
    Settings->UseAlternateSequence(chkEnableAlternate->isChecked());
    for (std::int16_t i : {0, 1})
        SaveSequence(i, update);
    SaveFailure failure;
    if (!Settings->CommitUpdate(failure)) {
        ComplainSaveFailed(failure); // the dialog stays open with every entry
        return;
    }
    WriteChangeToLogFile("Tests and Actions Changed", EventLogFolder().folder);
    ChangesMade = true;
    Form_Unload();
    HoverDialog::accept();
}

SequenceEntries frmTestsAndActions::EntriesOf(std::int16_t i) const {
    SequenceEntries entries;
    for (auto [box, type] : TestBoxes(i))
        entries.Ticked[type] = box->isChecked();
    entries.PingAddress = TextOf(txtPingServer[i]);
    entries.Seconds = TextOf(txtTime[i]);
    entries.Share = TextOf(txtUNC[i]);
    entries.SqlServerConfigured = SqlSettings[i].IsConfigured();
    entries.DriveChosen = cboDrive[i]->currentIndex() >= 0;
    entries.AudioInChosen = CboAudioIn[i]->currentIndex() >= 0;
    entries.AudioOutChosen = cboAudioOut[i]->currentIndex() >= 0;
    entries.ActionCount = lstActions[i]->count();
    return entries;
}

QWidget* frmTestsAndActions::TestField(std::int16_t i, std::int32_t testType) const {
    switch (testType) {
    case TestPing:
        return txtPingServer[i];
    case TestWait:
        return txtTime[i];
    case TestSqlServer:
        return txtSQLServer[i];
    case TestFolder:
        return txtUNC[i];
    case TestDrive:
        return cboDrive[i];
    case TestWaveIn:
        return CboAudioIn[i];
    default:
        return cboAudioOut[i];
    }
}

// What is stored as a test's data: the field's text as typed, the chosen drive's mount point or
// the chosen device's name ("" when none is chosen).
std::string frmTestsAndActions::TestDataOf(std::int16_t i, std::int32_t testType) const {
    switch (testType) {
    case TestPing:
        return TextOf(txtPingServer[i]);
    case TestWait:
        return TextOf(txtTime[i]);
    case TestFolder:
        return TextOf(txtUNC[i]);
    case TestDrive:
        return cboDrive[i]->currentData().toString().toStdString();
    case TestWaveIn:
        return CboAudioIn[i]->currentText().toStdString();
    default:
        return cboAudioOut[i]->currentText().toStdString();
    }
}

// Both sequences are written whole, also an alternate sequence that is switched off.
void frmTestsAndActions::SaveSequence(std::int16_t i, RegUpdate& update) {
    bool primary = i == 0;
    SequenceEntries entries = EntriesOf(i);
    for (std::int32_t type :
         {TestPing, TestFolder, TestSqlServer, TestDrive, TestWait, TestWaveOut, TestWaveIn})
        Settings->TestEnabled(primary, type, entries.Ticked[type]);
    if (primary)
        SaveSqlSettings(update);
    for (std::int32_t type : {TestPing, TestFolder, TestDrive, TestWait, TestWaveIn, TestWaveOut})
        Settings->TestData(primary, type, TestDataOf(i, type));
    Settings->SequenceActions(primary, Actions[i]);
}

void frmTestsAndActions::SaveSqlSettings(RegUpdate& update) {
    for (std::int16_t j : {0, 1}) {
        SqlSettings[j].Enabled(chkSQLServer[j]->isChecked() && SqlSettings[j].IsConfigured());
        SqlSettings[j].SaveToRegistry(update, HKEY_LOCAL_MACHINE, SqlSettingsKey(j == 0));
    }
}

// Nothing is stored here: OK stores the edited connection, Cancel drops it.
void frmTestsAndActions::cmdSQLConnection_Click(std::int16_t i) {
    SqlConnectionInfo& connection = SqlSettings[i];
    if (!connection.SettingsLoaded()) {
        connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(i == 0));
        if (!connection.IsConfigured())
            connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, kCorvanisProfileKey);
    }
    if (frmSqlConnection::ShowDialog(this, connection, false))
        ShowSqlServer(i);
}

void frmTestsAndActions::cmdUNCBrowse_Click(std::int16_t i) {
    std::string chosen = BrowseForFolder(this, "Select Share to test for", TextOf(txtUNC[i]),
                                         BIF_EDITBOX | BIF_NEWDIALOGSTYLE, nullptr);
    if (!chosen.empty())
        txtUNC[i]->setText(QString::fromStdString(chosen));
}
