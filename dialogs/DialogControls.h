// Making the controls of the dialogs: each gets its design name as its object name, its caption
// (or, without one, its tool tip) as its accessible name, and its place in pixels.
#pragma once

#include <QChar>
#include <QRect>
#include <string>

struct SaveFailure;

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPixmap;
class QRadioButton;
class QWidget;
namespace platform::qt {
class uHoverButton;
}

// A hover button with a caption.
platform::qt::uHoverButton* NewHoverButton(QWidget* parent, const char* name, const char* caption,
                                           const QRect& place);

// A label showing the caption as plain text (an ampersand marks an access key only where the
// label is given a buddy).
QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place);

// A frame (group box) with its caption.
QGroupBox* NewFrame(QWidget* parent, const char* name, const char* caption, const QRect& place);

// A one-line text box.
QLineEdit* NewTextBox(QWidget* parent, const char* name, const QString& accessibleName,
                      const QRect& place);

// A panel of the banner's sweep (the main window's, the about box's): its background runs from
// dark to light blue, left to right.
QWidget* NewSweepPanel(QWidget* parent, const char* name);

// Each typed character of the box is shown as the mask character.
void MaskTyping(QLineEdit* box, QChar mask);

// The rectangle of a control given in twips.
QRect TwipsRect(int left, int top, int width, int height);

// The design name of a control of a pair: "chkPing" and 0 give "chkPing_0".
std::string IndexedName(const char* name, int index);

// A check box, and an option button, with its caption.
QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption, const QRect& place);
QRadioButton* NewOption(QWidget* parent, const char* name, const char* caption, const QRect& place);

// A drop-down list without typing, as high as the style makes it (the place's height is not
// used).
QComboBox* NewDropDown(QWidget* parent, const char* name, const QString& accessibleName,
                       const QRect& place);

// A list box.
QListWidget* NewList(QWidget* parent, const char* name, const QString& accessibleName,
                     const QRect& place);

// A hover button with a picture and no caption; its accessible name is the tool tip, or the
// given name where it shows no tool tip.
platform::qt::uHoverButton* NewPictureButton(QWidget* parent, const char* name,
                                             const QPixmap& picture, const QString& toolTip,
                                             const QRect& place,
                                             const QString& accessibleName = {});

// The window's font: Tahoma 8.25 points, made smaller (in quarter points, to 6.5 points at the
// least) where the desktop's stand-in font is wider, until every caption fits its control.
void UseDialogFont(QWidget* window);

// An exclamation message box without a title of its own; then the focus goes to the control
// (when one is given).
void Complain(const std::string& text, QWidget* focus);

// The message box of a save that failed: the settings could not be saved, with the file that
// could not be written and the reason.
void ComplainSaveFailed(const SaveFailure& failure);

// The sentence that tells a user who cannot save the settings why: the folder and the reason, and
// where the configuration is locked to a member of its group, that an administrator can share it.
std::string CannotSaveSentence(const SaveFailure& failure);

// When the user cannot save the settings, the window says so when it opens: one sentence below
// its controls, in a band by which it grows, and its description for screen readers.
void NoteWhenSettingsCannotBeSaved(QWidget* window);

// The box keeps its text on one line, as a one-line text box of the platform does: text pasted
// into it ends at its first line break (what follows the break is dropped).
void KeepOnOneLine(QLineEdit* box);

// The box's text without the blanks around it.
std::string Trimmed(const QLineEdit* box);
