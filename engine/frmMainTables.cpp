// The test and action tables of both sequences, and the four lists that show them.
#include "engine/Pictures.h"
#include "engine/frmMain.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/modZelvane.h"
#include "shared/ovGeneral.h"

#include <QGroupBox>
#include <QTreeWidget>
#include <algorithm>

namespace {

std::string SequenceName(bool primary) {
    return primary ? "Primary" : "Alternate";
}

int FirstSlot(bool primary) {
    return primary ? 0 : kTestTypeCount;
}

// A state's picture, and the word a screen reader says for it.
struct ListState {
    const char* icon;
    const char* spoken;
};

ListState TestState(const TestRecord& test) {
    if (!test.Finished)
        return {"cog", "Waiting"};
    if (test.Failed)
        return {"REDCROSS", "Failed"};
    return {"GREENTICK", "Passed"};
}

const char* TestToolTip(const TestRecord& test) {
    if (!test.Finished)
        return "Test Pending";
    return test.Failed ? "Test Failed" : "Test Completed Successfully";
}

ListState ActionState(const ActionRecord& action) {
    if (action.Failed)
        return {"REDCROSS", "Failed to start"};
    return action.Launched ? ListState{"GREENTICK", "Started"} : ListState{"", "Not started"};
}

// Adds an item with its key and text, and its STATE sub-item with the picture of the state.
QTreeWidgetItem* AddListItem(QTreeWidget* list, const std::string& key, const std::string& text,
                             ListState state) {
    auto* item = new QTreeWidgetItem(list, {QString::fromStdString(text)});
    item->setData(0, Qt::UserRole, QString::fromStdString(key));
    item->setData(1, Qt::UserRole, QString(state.icon));
    item->setData(1, Qt::AccessibleTextRole, QString(state.spoken));
    item->setIcon(1, Pictures::StateIcon(state.icon));
    return item;
}

} // namespace

void frmMain::LoadConfiguration() {
    WriteToLogFile("Load Test/Action Configuration");
    SequenceTables tables;
    // Before anything is read: once only root can change the file, only root can change what
    // is read from it.
    tables.ProgramsRefused = RefusalOfProgramsIn(IniLocationOf(kSettingsKey).file);
    LoadTests(tables, true);
    LoadActions(tables, true);
    if (mSettings->UseAlternateSequence()) {
        LoadTests(tables, false);
        LoadActions(tables, false);
        FitWidthTo(fraAlternate);
        fraAlternate->show();
    } else {
        FitWidthTo(fraPrimary);
        fraAlternate->hide();
    }
    mEngine.Load(std::move(tables));
    WriteToLogFile("Configuration Loaded\r\n");
}

void frmMain::LoadTests(SequenceTables& tables, bool primary) {
    for (std::int32_t t = 0; t < kTestTypeCount; ++t) {
        TestRecord& test = tables.Tests[FirstSlot(primary) + t];
        test.Enabled = mSettings->TestEnabled(primary, t);
        test.Name = TestTypeName(t);
        test.Data = mSettings->TestData(primary, t);
        test.IsPrimary = primary;
        test.TestType = t;
        if (test.Enabled)
            WriteToLogFile(SequenceName(primary) + " Test: " + test.Name + " (" + test.Data + ")");
    }
}

void frmMain::LoadActions(SequenceTables& tables, bool primary) {
    const std::int32_t count = LoadedActionCount(primary);
    if (primary)
        WriteDebugLog("Primary Action Count" + std::to_string(count), 10, IndentNone);
    for (const ActionRecord& action : mSettings->SequenceActions(primary, count)) {
        if (!primary) // once per alternate action
            WriteDebugLog("Alternate Action Count" + std::to_string(count), 10, IndentNone);
        tables.Actions.push_back(action);
        WriteToLogFile(SequenceName(primary) + " Action: " + action.Name + " (" + action.Data +
                       " " + action.CommandLine + "), Wait for action to complete is " +
                       (action.WaitFor ? "ON" : "OFF"));
    }
}

// A count edited by hand beyond what a sequence can hold is read as the limit, and the log says
// so, so that a broken value cannot hold up the start-up.
std::int32_t frmMain::LoadedActionCount(bool primary) const {
    const std::int32_t stored = mSettings->ActionCount(primary);
    if (stored <= kMaxActions)
        return stored;
    WriteToLogFile(SequenceName(primary) + " Action Count " + std::to_string(stored) +
                   " is more than a sequence holds: the first " + std::to_string(kMaxActions) +
                   " actions are loaded");
    return kMaxActions;
}

void frmMain::RefreshLists() {
    lvwPrimaryTests->clear();
    lvwAlternateTests->clear();
    const SequenceTables& tables = mEngine.Tables();
    for (int slot = 0; slot < kTestSlots; ++slot) {
        const TestRecord& test = tables.Tests[slot];
        if (!test.Enabled)
            continue;
        QTreeWidgetItem* item = AddListItem(test.IsPrimary ? lvwPrimaryTests : lvwAlternateTests,
                                            "i" + std::to_string(slot), test.Name, TestState(test));
        item->setToolTip(0, TestToolTip(test));
        item->setToolTip(1, TestToolTip(test));
    }
    lvwPrimaryActions->clear();
    lvwAlternateActions->clear();
    // Action keys count from i1, in table order.
    for (size_t n = 0; n < tables.Actions.size(); ++n) {
        const ActionRecord& action = tables.Actions[n];
        AddListItem(action.IsPrimary ? lvwPrimaryActions : lvwAlternateActions,
                    "i" + std::to_string(n + 1), action.Name, ActionState(action));
    }
}
