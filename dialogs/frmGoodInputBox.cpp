/*
 * Builds and runs a small topmost prompt window with a word-wrapped caption, one text box, and OK
 * and Cancel buttons stacked top to bottom. LayOut redoes the vertical layout each time the window
 * shows or becomes active, because the caption's height depends on its wrapped text. TLength
 * stores a typing limit, and ApplyLimit re-applies it on every text change. OK stores the text in
 * Tag and Cancel empties it. Both hide the window, and hideEvent then emits Hidden so the caller
 * can read CancelL and Tag.
 */
#include "dialogs/frmGoodInputBox.h"

#include "dialogs/ControlEvents.h"
#include "dialogs/DialogControls.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

using platform::qt::Twips;

namespace {

// Positions and sizes in twips.
constexpr int kLeft = 180;
constexpr int kWidth = 4695;
constexpr int kGap = 120;
constexpr int kTextHeight = 360;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;
constexpr int kOkLeft = 3660;
constexpr int kLongestText = 32767; // a text box's own limit

} // namespace

frmGoodInputBox::frmGoodInputBox(QWidget* owner) : HoverDialog(owner) {
    setObjectName("frmGoodInputBox");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // The height is 0 here; LayOut later gives the caption the height its wrapped text needs at
    // this width.
    lblCaption = NewLabel(this, "lblCaption", "", TwipsRect(kLeft, 120, kWidth, 0));
    lblCaption->setWordWrap(true);
    // The top of 0 is provisional, because LayOut moves the box below the caption.
    Text1 = NewTextBox(this, "Text1", "", TwipsRect(kLeft, 0, kWidth, kTextHeight));
    Text1->setFont(QFont("Arial", 9.75));
    SelectAllOnFocus(Text1);
    // Re-applying the limit after each change makes it follow the text back down: with a limit of
    // 5 and an 8-character text the maximum is 8, after deleting to 6 it is 6, and below 5 it
    // stays 5.
    connect(Text1, &QLineEdit::textChanged, this, &frmGoodInputBox::ApplyLimit);
    std::tie(cmdOK, cmdCancel) = AddOkCancel(
        TwipsRect(kOkLeft, 0, kButtonWidth, kButtonHeight),
        TwipsRect(kLeft, 0, kButtonWidth, kButtonHeight), [this] { cmdOK_Click(); },
        [this] { cmdCancel_Click(); });
    // The window is 180 + 4695 + 180 = 5055 twips wide, with equal margins on both sides of the
    // caption and the text box.
    setFixedWidth(Twips(kLeft + kWidth + kLeft));
    UseDialogFont(this);
}

void frmGoodInputBox::TLength(std::int32_t maxLength) {
    // A negative count is stored as 0, which ApplyLimit treats as no limit.
    mLimit = std::max(maxLength, 0);
    ApplyLimit();
}

// The box refuses typing beyond the limit, but a longer text that is already in stays whole.
void frmGoodInputBox::ApplyLimit() {
    int length = static_cast<int>(Text1->text().size());
    // With mLimit 0 the box takes the 32767-character ceiling.
    Text1->setMaxLength(mLimit == 0 ? kLongestText : std::max(mLimit, length));
}

bool frmGoodInputBox::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (event->type() == QEvent::WindowDeactivate)
        platform::qt::DefaultPointer();
    return HoverDialog::event(event);
}

void frmGoodInputBox::showEvent(QShowEvent* event) {
    // The layout runs before the base class shows the window, so the window appears at its final
    // height.
    LayOut();
    HoverDialog::showEvent(event);
}

void frmGoodInputBox::Form_Activate() {
    LayOut();
    ApplyLimit();
    if (Text1->isVisible())
        Text1->setFocus(Qt::ActiveWindowFocusReason);
    platform::qt::DefaultPointer();
}

// The text box below the prompt, the buttons below the text box, and 120 twips of the window
// below the buttons.
void frmGoodInputBox::LayOut() {
    // With word wrap on, heightForWidth gives the height that fits the whole caption at its fixed
    // width.
    lblCaption->setFixedHeight(lblCaption->heightForWidth(lblCaption->width()));
    // QRect::bottom() is top + height - 1, so the + 1 makes the gap exactly kGap.
    Text1->move(Text1->x(), lblCaption->geometry().bottom() + 1 + Twips(kGap));
    int buttonsTop = Text1->geometry().bottom() + 1 + Twips(kGap);
    cmdCancel->move(cmdCancel->x(), buttonsTop);
    cmdOK->move(cmdOK->x(), buttonsTop);
    setFixedHeight(buttonsTop + cmdOK->height() + Twips(kGap));
}

void frmGoodInputBox::cmdOK_Click() {
    mCancelled = false;
    // Tag is set before hide(), because hiding emits Hidden and listeners read Tag at that moment.
    Tag = Text1->text();
    hide();
}

void frmGoodInputBox::cmdCancel_Click() {
    mCancelled = true;
    Tag.clear();
    hide();
}

void frmGoodInputBox::hideEvent(QHideEvent* event) {
    HoverDialog::hideEvent(event);
    // Hidden is emitted after the base class has hidden the window, so a caller reacting to it
    // sees the dialog already closed.
    emit Hidden();
}
