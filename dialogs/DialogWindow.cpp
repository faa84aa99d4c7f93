/*
 * Gives every configuration dialog its fixed size in twips, its starting font and its Enter
 * handling, and builds its controls through Placed, which converts twips to pixels. A dialog first
 * builds its controls with the Add builders, which sets the tab order by building order. It then
 * calls FitCaptions and names its accept button with SetAcceptButton. keyPressEvent reads that
 * button when Enter is pressed. Complain serves a dialog's checks of its fields.
 */
#include "dialogs/DialogWindow.h"

#include "platform/MessageBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

using platform::qt::Twips;
using platform::qt::uHoverButton;

namespace {

// Seven quarter-point steps at most lie between these two sizes.
constexpr double kFontPoints = 8.25;
constexpr double kSmallestFontPoints = 6.5;

// Each value is converted separately, relative to the parent's top left corner.
template <typename Control>
Control* Placed(Control* control, const QString& name, const QString& accessibleName, int left,
                int top, int width, int height) {
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    control->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
    return control;
}

// True when a caption is wider than its control at the font that the control has now.
bool CaptionTooWide(const QWidget* control) {
    // Wrapped labels are left out because they take more lines rather than more width.
    if (auto* label = qobject_cast<const QLabel*>(control); label && label->wordWrap())
        return false;
    bool captioned = qobject_cast<const QCheckBox*>(control) ||
                     qobject_cast<const QRadioButton*>(control) ||
                     qobject_cast<const QLabel*>(control);
    return captioned && control->sizeHint().width() > control->width();
}

} // namespace

DialogWindow::DialogWindow(QWidget* owner, const char* name, const QString& caption, int widthTwips,
                           int heightTwips)
    : QDialog(owner) {
    setObjectName(name);
    setWindowTitle(caption);
    setAccessibleName(caption);
    QFont font("Tahoma");
    font.setPointSizeF(kFontPoints);
    setFont(font);
    // The size is fixed, so the user cannot resize the dialog and the absolute placing of the
    // controls holds.
    setFixedSize(Twips(widthTwips), Twips(heightTwips));
}

// Must run after the controls are built, since only the children that exist now are measured. It
// starts from the current font, so a second call only shrinks further.
void DialogWindow::FitCaptions() {
    auto controls = findChildren<QWidget*>();
    QFont font = this->font();
    while (font.pointSizeF() > kSmallestFontPoints &&
           std::any_of(controls.begin(), controls.end(), CaptionTooWide)) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        setFont(font);
    }
}

void DialogWindow::Complain(const std::string& text, QWidget* focus) {
    platform::ShowMessageBox(text, platform::MessageIcon::Exclamation);
    if (focus)
        focus->setFocus();
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so it counts as plain Enter. Enter with Shift, Control
    // or Alt, and every other key such as Escape, takes QDialog's default handling.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<uHoverButton*>(focusWidget());
    // A focused hover button wins over the accept button. When there is no button or it is
    // disabled, Enter does nothing, and QDialog never sees it.
    if (uHoverButton* button = focused ? focused : mAcceptButton; button && button->isEnabled())
        button->click();
}

QString IndexedName(const char* name, int index) {
    return QString("%1_%2").arg(name).arg(index);
}

QGroupBox* AddFrame(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                    int width, int height) {
    return Placed(new QGroupBox(caption, parent), name, caption, left, top, width, height);
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                 int width, int height) {
    return Placed(new QLabel(caption, parent), name, caption, left, top, width, height);
}

QCheckBox* AddCheckBox(QWidget* parent, const QString& name, const QString& caption, int left,
                       int top, int width, int height) {
    return Placed(new QCheckBox(caption, parent), name, caption, left, top, width, height);
}

QRadioButton* AddOption(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height) {
    return Placed(new QRadioButton(caption, parent), name, caption, left, top, width, height);
}

QLineEdit* AddTextBox(QWidget* parent, const QString& name, const QString& accessibleName, int left,
                      int top, int width, int height) {
    return Placed(new QLineEdit(parent), name, accessibleName, left, top, width, height);
}

QComboBox* AddDropDown(QWidget* parent, const QString& name, const QString& accessibleName,
                       int left, int top, int width) {
    // The height 0 is a placeholder; the next line replaces it with the style's height.
    auto* list = Placed(new QComboBox(parent), name, accessibleName, left, top, width, 0);
    list->resize(list->width(), list->sizeHint().height());
    return list;
}

QListWidget* AddList(QWidget* parent, const QString& name, const QString& accessibleName, int left,
                     int top, int width, int height) {
    return Placed(new QListWidget(parent), name, accessibleName, left, top, width, height);
}

uHoverButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* button = Placed(new uHoverButton(parent), name, caption, left, top, width, height);
    button->Caption(caption);
    // Button captions are centred; NewHoverButton in DialogControls.cpp leaves the alignment as it
    // is.
    button->CaptionAlignment(Qt::AlignHCenter);
    return button;
}

uHoverButton* AddPictureButton(QWidget* parent, const QString& name, const QPixmap& picture,
                               const QString& toolTip, int left, int top, int width, int height,
                               const QString& accessibleName) {
    auto* button =
        Placed(new uHoverButton(parent), name, accessibleName.isEmpty() ? toolTip : accessibleName,
               left, top, width, height);
    button->Picture(picture);
    button->setToolTip(toolTip);
    return button;
}
