// The base of the dialogs whose buttons are hover buttons, which a dialog does not press on its
// own: Enter presses the hover button that has the focus, or else the dialog's OK button (also
// from a check box or an option button, which Enter never ticks). AddOkCancel places the OK and
// Cancel pair and wires it, as a button box does: OK runs the dialog's OK, and Cancel, Escape and
// the close box run its Cancel.
#pragma once

#include <QDialog>
#include <functional>
#include <utility>

class QAbstractButton;
namespace platform::qt {
class uHoverButton;
}

class HoverDialog : public QDialog {
    Q_OBJECT
public:
    explicit HoverDialog(QWidget* parent = nullptr);

protected:
    using ButtonPair = std::pair<platform::qt::uHoverButton*, platform::qt::uHoverButton*>;

    // Makes the buttons cmdOK ("OK") and cmdCancel ("Cancel") at their places, the left one
    // first so that the tab order follows them. OK and Enter run onOk; Cancel, Escape and the
    // close box run onCancel, or only close the dialog when there is none. OK, then Cancel.
    ButtonPair AddOkCancel(const QRect& okPlace, const QRect& cancelPlace,
                           std::function<void()> onOk, std::function<void()> onCancel = {});

    // The button that Enter presses when no hover button has the focus.
    void SetOkButton(QAbstractButton* button) { mOkButton = button; }

    void keyPressEvent(QKeyEvent* event) override;
    // Escape and the close box: the Cancel of AddOkCancel.
    void reject() override;

private:
    QAbstractButton* mOkButton = nullptr;
    std::function<void()> mOnCancel;
};
