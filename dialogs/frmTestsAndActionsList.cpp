// The Tests and Actions dialog's action lists: add, edit (also by double-click), delete, move up
// and move down, on the dialog's own copies of the actions, and its Cancel button. Record k of a
// sequence always belongs to list row k.
#include "dialogs/frmAction.h"
#include "dialogs/frmTestsAndActions.h"
#include "platform/MessageBox.h"
#include "shared/toolkit/CoreTools.h"

#include <QListWidget>
#include <utility>

// A double-click with no row selected does nothing.
void frmTestsAndActions::lstActions_DblClick(std::int16_t i) {
    if (SelectedAction(i) >= 0)
        cmdActionEdit_Click(i);
}

void frmTestsAndActions::cmdAddAction_Click(std::int16_t i) {
    if (lstActions[i]->count() >= kMaxActions) {
        platform::ShowMessageBox("You can not have more than " + std::to_string(kMaxActions) +
                                     " actions!",
                                 platform::MessageIcon::Exclamation);
        return;
    }
    frmAction editor(this);
    editor.ShowModal();
    if (editor.DataChanged) {
        // emplace_back adds an empty record and GetAction fills it in place. addItem appends the
        // row at the same end, so record k stays row k.
        editor.GetAction(Actions[i].emplace_back());
        lstActions[i]->addItem(QString::fromStdString(editor.ActionName));
    }
    // This runs whether or not an action was added, once the editor has closed.
    lstActions_Click(i);
}

void frmTestsAndActions::cmdActionEdit_Click(std::int16_t i) {
    int selected = SelectedAction(i);
    if (selected < 0)
        return;
    frmAction editor(this);
    editor.SetAction(Actions[i][static_cast<size_t>(selected)]);
    editor.ShowModal();
    // The selection is read again after the editor closes. If no row is selected at that point,
    // the edit is dropped.
    selected = SelectedAction(i);
    if (!editor.DataChanged || selected < 0)
        return;
    editor.GetAction(Actions[i][static_cast<size_t>(selected)]);
    lstActions[i]->item(selected)->setText(QString::fromStdString(editor.ActionName));
}

void frmTestsAndActions::cmdActionDelete_Click(std::int16_t i) {
    int selected = SelectedAction(i);
    if (selected < 0)
        return;
    Actions[i].erase(Actions[i].begin() + selected);
    // The record is removed first, then the current row is cleared before takeItem removes the
    // row. takeItem hands ownership of the item to the caller, so the item is deleted here.
    lstActions[i]->setCurrentRow(-1);
    delete lstActions[i]->takeItem(selected);
    lstActions_Click(i);
}

void frmTestsAndActions::cmdActionUp_Click(std::int16_t i) {
    int selected = SelectedAction(i);
    // A value below 1 covers both no selection (-1) and the top row.
    if (selected < 1)
        return;
    SwapActions(i, selected - 1);
    // The selection follows the moved action: from row 3 it moves to row 2.
    lstActions[i]->setCurrentRow(CoreTools::Clamp(selected - 1, 0, lstActions[i]->count() - 1));
}

void frmTestsAndActions::cmdActionDown_Click(std::int16_t i) {
    int selected = SelectedAction(i);
    if (selected < 0 || selected == lstActions[i]->count() - 1)
        return;
    SwapActions(i, selected);
    lstActions[i]->setCurrentRow(CoreTools::Clamp(selected + 1, 0, lstActions[i]->count() - 1));
}

// Swaps list items upper and upper + 1 with their records.
void frmTestsAndActions::SwapActions(std::int16_t i, int upper) {
    // Only the texts change places, so the items themselves stay where they are. Swapping the
    // records as well keeps record k paired with row k.
    QListWidgetItem* first = lstActions[i]->item(upper);
    QListWidgetItem* second = lstActions[i]->item(upper + 1);
    QString text = first->text();
    first->setText(second->text());
    second->setText(text);
    std::swap(Actions[i][static_cast<size_t>(upper)], Actions[i][static_cast<size_t>(upper) + 1]);
}

void frmTestsAndActions::cmdCancel_Click() {
    // Nothing from the dialog's copies is written. Form_Unload runs before the dialog is rejected.
    Form_Unload();
    QDialog::reject();
}
