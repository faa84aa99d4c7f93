// The test and action tables of both sequences, and the four lists that show them.
#include "engine/Pictures.h"
#include "engine/frmMain.h"
#include "shared/DebugTrace.h"
#include "shared/EventLog.h"
#include "shared/modZelvane.h"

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

struct ListState {
    const char* icon;
    const char* toolTip;
};

ListState TestState(const TestRecord& test) {
    if (!test.Finished)
        return {"cog", "Test Pending"};
    if (test.Failed)
        return {"REDCROSS", "Test Failed"};
    return {"GREENTICK", "Test Completed Successfully"};
}

const char* ActionIcon(const ActionRecord& action) {
    if (action.Failed)
        return "REDCROSS";
    return action.Launched ? "GREENTICK" : "";
}

// Adds an item with its key and text, and its STATE sub-item with the icon of that key.
QTreeWidgetItem* AddListItem(QTreeWidget* list, const std::string& key, const std::string& text,
                             const char* icon) {
    auto* item = new QTreeWidgetItem(list, {QString::fromStdString(text)});
    item->setData(0, Qt::UserRole, QString::fromStdString(key));
    item->setData(1, Qt::UserRole, QString(icon));
    item->setIcon(1, Pictures::StateIcon(icon));
    return item;
}

} // namespace

void frmMain::LoadConfiguration() {
    WriteToLogFile("Load Test/Action Configuration");
    mTests = {};
    mActions.clear();
    LoadTests(true);
    LoadActions(true);
    if (mSettings->UseAlternateSequence()) {
        LoadTests(false);
        LoadActions(false);
        FitWidthTo(fraAlternate);
        fraAlternate->show();
    } else {
        FitWidthTo(fraPrimary);
        fraAlternate->hide();
    }
    WriteToLogFile("Configuration Loaded\r\n");
}

void frmMain::LoadTests(bool primary) {
    for (std::int32_t t = 0; t < kTestTypeCount; ++t) {
        TestRecord& test = mTests[FirstSlot(primary) + t];
        test.Enabled = mSettings->TestEnabled(primary, t);
        test.Name = TestTypeName(t);
        test.Data = mSettings->TestData(primary, t);
        test.IsPrimary = primary;
        test.TestType = t;
        if (test.Enabled)
            WriteToLogFile(SequenceName(primary) + " Test: " + test.Name + " (" + test.Data + ")");
    }
}

void frmMain::LoadActions(bool primary) {
    const std::int32_t count = LoadedActionCount(primary);
    if (primary)
        WriteDebugLog("Primary Action Count" + std::to_string(count), 10, IndentNone);
    for (const ActionRecord& action : mSettings->SequenceActions(primary, count)) {
        if (!primary) // once per alternate action
            WriteDebugLog("Alternate Action Count" + std::to_string(count), 10, IndentNone);
        mActions.push_back(action);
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
    for (int slot = 0; slot < kTestSlots; ++slot) {
        const TestRecord& test = mTests[slot];
        if (!test.Enabled)
            continue;
        ListState state = TestState(test);
        QTreeWidgetItem* item = AddListItem(test.IsPrimary ? lvwPrimaryTests : lvwAlternateTests,
                                            "i" + std::to_string(slot), test.Name, state.icon);
        item->setToolTip(0, state.toolTip);
        item->setToolTip(1, state.toolTip);
    }
    lvwPrimaryActions->clear();
    lvwAlternateActions->clear();
    for (size_t n = 1; n <= mActions.size(); ++n) {
        const ActionRecord& action = mActions[n - 1];
        AddListItem(action.IsPrimary ? lvwPrimaryActions : lvwAlternateActions,
                    "i" + std::to_string(n), action.Name, ActionIcon(action));
    }
}
