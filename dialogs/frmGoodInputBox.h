// frmGoodInputBox: the small topmost window of the input box (modGoodInputBox): a prompt, one
// line of text (optionally masked), Cancel and OK. GoodInputBox creates it for one question,
// fills it in, shows it and reads the outcome once the window has hidden itself.
#pragma once

#include "dialogs/HoverDialog.h"

#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
namespace platform::qt {
class uHoverButton;
}

class frmGoodInputBox : public HoverDialog {
    Q_OBJECT
public:
    // Form_Load: the window is topmost and in its text mode.
    explicit frmGoodInputBox(QWidget* owner);

    // TLength: the most characters the user can type, 0 for no limit (TLength_Change). A text
    // already longer stays whole; only typing beyond the limit is refused.
    void TLength(std::int32_t maxLength);

    // The outcome, once the window has hidden itself: cancelled unless OK hid it (CancelL), and
    // the accepted answer as typed (Tag; empty when cancelled).
    bool CancelL() const { return mCancelled; }
    QString Tag;

    QLabel* lblCaption = nullptr;
    QLineEdit* Text1 = nullptr;
    platform::qt::uHoverButton* cmdCancel = nullptr;
    platform::qt::uHoverButton* cmdOK = nullptr;

signals:
    void Hidden();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Form_Activate();
    void LayOut();
    void ApplyLimit();
    void cmdOK_Click();
    void cmdCancel_Click();

    bool mCancelled = true;
    std::int32_t mLimit = 0;
};
