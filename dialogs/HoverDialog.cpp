/*
 * Gives hover-button dialogs their Enter and Cancel handling: AddOkCancel records the OK button
 * and the Cancel callback, and keyPressEvent and reject then use them.
 */
#include "dialogs/HoverDialog.h"

#include "dialogs/DialogControls.h"
#include "platform/qt/uHoverButton.h"

#include <QKeyEvent>

using platform::qt::uHoverButton;

HoverDialog::HoverDialog(QWidget* parent) : QDialog(parent) {}

HoverDialog::ButtonPair HoverDialog::AddOkCancel(const QRect& okPlace, const QRect& cancelPlace,
                                                 std::function<void()> onOk,
                                                 std::function<void()> onCancel) {
    uHoverButton* cancel = nullptr;
    // Qt's default tab order follows creation order, so the left button is made first; when Cancel
    // lies right of OK it is made after OK instead.
    if (cancelPlace.left() < okPlace.left()) // made from left to right, as the tab order runs
        cancel = NewHoverButton(this, "cmdCancel", "Cancel", cancelPlace);
    uHoverButton* ok = NewHoverButton(this, "cmdOK", "OK", okPlace);
    if (!cancel)
        cancel = NewHoverButton(this, "cmdCancel", "Cancel", cancelPlace);
    mOnCancel = std::move(onCancel);
    connect(ok, &uHoverButton::clicked, this, std::move(onOk));
    connect(cancel, &uHoverButton::clicked, this, &HoverDialog::reject);
    SetOkButton(ok);
    return {ok, cancel};
}

void HoverDialog::keyPressEvent(QKeyEvent* event) {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so only that modifier is masked off; Shift+Enter
    // or Ctrl+Enter still go to QDialog.
    if (!enter || event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<uHoverButton*>(focusWidget());
    QAbstractButton* button = focused ? focused : mOkButton;
    if (button && button->isEnabled())
        button->click();
}

void HoverDialog::reject() {
    // With a callback set, the dialog is not closed here; closing is left to the callback.
    if (mOnCancel)
        mOnCancel();
    else
        QDialog::reject();
}
