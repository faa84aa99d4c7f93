// The base of the dialogs whose buttons are hover buttons, which a dialog does not press on its
// own: Enter presses the hover button that has the focus, or else the dialog's OK button (also
// from a check box or an option button, which Enter never ticks); Escape and the close box run
// reject(), which each dialog makes its own cancel.
#pragma once

#include <QDialog>

class QAbstractButton;

class HoverDialog : public QDialog {
    Q_OBJECT
public:
    explicit HoverDialog(QWidget* parent = nullptr);

protected:
    // The button that Enter presses when no button has the focus.
    void SetOkButton(QAbstractButton* button) { mOkButton = button; }

    void keyPressEvent(QKeyEvent* event) override;

private:
    QAbstractButton* mOkButton = nullptr;
};
