/*
 * Builds the dialogs' controls as free functions: each New builder creates a control in its
 * parent, and Named gives it its object name, accessible name and pixel geometry in one place.
 * UseDialogFont is meant to run once the controls exist, since it measures the children it finds
 * at that moment and shrinks the window's font until the unwrapped captions fit. Complain,
 * ComplainSaveFailed and CannotSaveSentence turn problems into message boxes or sentences.
 * NoteWhenSettingsCannotBeSaved asks MaySave and, when saving is refused, grows the finished
 * window by a wrapped label. KeepOnOneLine and Trimmed deal with the text of one-line boxes.
 */
#include "dialogs/DialogControls.h"

#include "platform/FileStatus.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"
#include "shared/CSettings.h"
#include "shared/modReg2Ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QValidator>
#include <algorithm>

using platform::qt::Twips;

namespace {

// From 8.25 points in quarter-point steps, the font loop can shrink at most seven times: 8.0,
// 7.75, … 6.5, where the "greater than 6.5" test stops it.
constexpr double kFontPoints = 8.25;
constexpr double kSmallestFontPoints = 6.5;

// Drops what a paste brought after its first line break: the text before the cursor had none.
class OneLine : public QValidator {
public:
    using QValidator::QValidator;
    // Qt calls this after each edit, with pos just after the inserted text. A break before the
    // cursor can only come from that insertion, so the range from the break to the cursor is
    // removed and the text after the cursor stays. Example: "ab|" with "cd\nef" pasted gives
    // "abcd\nef" and pos 7; the break is at 4, so 3 characters go, leaving "abcd" with pos 4.
    // Nothing is ever rejected.
    State validate(QString& input, int& pos) const override {
        static const QRegularExpression kLineBreak("[\\r\\n]");
        qsizetype lineBreak = input.indexOf(kLineBreak);
        if (lineBreak >= 0 && lineBreak < pos) {
            input.remove(lineBreak, pos - lineBreak);
            pos = static_cast<int>(lineBreak);
        }
        return Acceptable;
    }
};

// True when a caption is wider than its control at the font that the control has now.
bool CaptionTooWide(const QWidget* control) {
    // Word-wrapped labels grow in height rather than width, so only check boxes, option buttons
    // and unwrapped labels are measured, by their size hint at the current font.
    auto* label = qobject_cast<const QLabel*>(control);
    bool captioned = qobject_cast<const QCheckBox*>(control) ||
                     qobject_cast<const QRadioButton*>(control) || (label && !label->wordWrap());
    return captioned && control->sizeHint().width() > control->width();
}

// The control with its design name, its accessible name and its place.
template <typename Control>
Control* Named(Control* control, const char* name, const QString& accessibleName,
               const QRect& place) {
    // Gives back the same pointer with its own type, so that the builders can go on setting
    // type-specific properties.
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    control->setGeometry(place);
    return control;
}

} // namespace

platform::qt::uHoverButton* NewHoverButton(QWidget* parent, const char* name, const char* caption,
                                           const QRect& place) {
    // The accessible name is the caption exactly as given.
    auto* button = Named(new platform::qt::uHoverButton(parent), name, caption, place);
    button->Caption(caption);
    return button;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    // The accessible name drops ampersands and the blanks around the caption: "&Server: " gives
    // "Server:". Plain text keeps a caption that looks like markup from being rendered as rich
    // text.
    auto* label =
        Named(new QLabel(caption, parent), name, QString(caption).remove('&').trimmed(), place);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QGroupBox* NewFrame(QWidget* parent, const char* name, const char* caption, const QRect& place) {
    return Named(new QGroupBox(caption, parent), name, QString(caption).trimmed(), place);
}

QLineEdit* NewTextBox(QWidget* parent, const char* name, const QString& accessibleName,
                      const QRect& place) {
    return Named(new QLineEdit(parent), name, accessibleName, place);
}

void MaskTyping(QLineEdit* box, QChar mask) {
    // The style sheet takes the mask's code point (for example '*' gives 42). A delay of 0 keeps
    // the last typed character from being shown before it is masked.
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QString("QLineEdit { lineedit-password-character: %1; "
                               "lineedit-password-mask-delay: 0; }")
                           .arg(mask.unicode()));
}

QWidget* NewSweepPanel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    // The selector names the panel by its object name, so the gradient applies to this panel only
    // and its children do not pick it up. A plain QWidget paints a style-sheet background only
    // with WA_StyledBackground set.
    panel->setStyleSheet(QString("#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                 "stop:0 #0d2c57, stop:1 #2f6fb7); }")
                             .arg(name));
    panel->setAttribute(Qt::WA_StyledBackground);
    return panel;
}

QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

std::string IndexedName(const char* name, int index) {
    return name + std::string("_") + std::to_string(index);
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption, const QRect& place) {
    return Named(new QCheckBox(caption, parent), name, caption, place);
}

QRadioButton* NewOption(QWidget* parent, const char* name, const char* caption,
                        const QRect& place) {
    return Named(new QRadioButton(caption, parent), name, QString(caption).trimmed(), place);
}

QComboBox* NewDropDown(QWidget* parent, const char* name, const QString& accessibleName,
                       const QRect& place) {
    auto* list = Named(new QComboBox(parent), name, accessibleName, place);
    // Keeps the given width but takes the style's height in place of the one given.
    list->resize(list->width(), list->sizeHint().height());
    return list;
}

QListWidget* NewList(QWidget* parent, const char* name, const QString& accessibleName,
                     const QRect& place) {
    return Named(new QListWidget(parent), name, accessibleName, place);
}

platform::qt::uHoverButton* NewPictureButton(QWidget* parent, const char* name,
                                             const QPixmap& picture, const QString& toolTip,
                                             const QRect& place, const QString& accessibleName) {
    // An empty accessible name falls back to the tool tip.
    auto* button = Named(new platform::qt::uHoverButton(parent), name,
                         accessibleName.isEmpty() ? toolTip : accessibleName, place);
    button->Picture(picture);
    button->setToolTip(toolTip);
    return button;
}

void UseDialogFont(QWidget* window) {
    // Setting the font on the window lets the children inherit it, so each setFont changes the
    // size hints that CaptionTooWide reads next. The list of children is taken once, before the
    // loop.
    QFont font("Tahoma");
    font.setPointSizeF(kFontPoints);
    window->setFont(font);
    auto controls = window->findChildren<QWidget*>();
    while (font.pointSizeF() > kSmallestFontPoints &&
           std::any_of(controls.begin(), controls.end(), CaptionTooWide)) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        window->setFont(font);
    }
}

void Complain(const std::string& text, QWidget* focus) {
    platform::ShowMessageBox(text, platform::MessageIcon::Exclamation);
    // The focus is set after the modal box closes, which puts the user back on the control to
    // correct.
    if (focus)
        focus->setFocus();
}

void ComplainSaveFailed(const SaveFailure& failure) {
    platform::ShowMessageBox("The settings could not be saved.\n\nThe file " + failure.file +
                                 " cannot be written: " + failure.reason + ".",
                             platform::MessageIcon::Critical);
}

std::string CannotSaveSentence(const SaveFailure& failure) {
    std::string sentence = "You can look at these settings but not save them: the folder \"" +
                           failure.file + "\" cannot be written (" + failure.reason + ").";
    // The sentence about sharing is added only when ClosedToItsGroup reports the file as closed to
    // its group.
    if (platform::ClosedToItsGroup(failure.file))
        sentence += " An administrator can share the configuration (sudo zelvane-access share).";
    return sentence;
}

void NoteWhenSettingsCannotBeSaved(QWidget* window) {
    SaveFailure failure;
    // MaySave fills failure only when it answers false.
    if (MaySave(kSettingsKey, failure))
        return;
    QString sentence = QString::fromStdString(CannotSaveSentence(failure));
    // The label is placed at the window's current height, below every control, with the height
    // that wrapping needs at the given width. If Twips(120) is 8 pixels, a 400 × 300 window gets a
    // label at y 300 that is 384 wide; a 30-pixel label makes the window 300 + 30 + 8 = 338 high.
    const int margin = Twips(120);
    const int width = window->width() - 2 * margin;
    QLabel* label = NewLabel(window, "lblCannotSave", sentence, {});
    label->setWordWrap(true);
    label->setGeometry(margin, window->height(), width, label->heightForWidth(width));
    // QRect::bottom() is top + height − 1, so 1 is added back.
    window->setFixedSize(window->width(), label->geometry().bottom() + 1 + margin);
    window->setAccessibleDescription(sentence);
}

void KeepOnOneLine(QLineEdit* box) {
    // Parented to the box, the validator is deleted with it.
    box->setValidator(new OneLine(box));
}

std::string Trimmed(const QLineEdit* box) {
    return std::string(platform::TrimBlanks(box->text().toStdString()));
}
