#include "dialogs/HoverDialog.h"

#include "platform/qt/uHoverButton.h"

#include <QKeyEvent>

HoverDialog::HoverDialog(QWidget* parent) : QDialog(parent) {}

void HoverDialog::keyPressEvent(QKeyEvent* event) {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<platform::qt::uHoverButton*>(focusWidget());
    QAbstractButton* button = focused ? focused : mOkButton;
    if (button && button->isEnabled())
        button->click();
}
