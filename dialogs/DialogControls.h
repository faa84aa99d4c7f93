// Making the controls of the dialogs: each gets its design name as its object name, its caption
// (or, without one, its tool tip) as its accessible name, and its place in pixels.
#pragma once

#include <QChar>
#include <QRect>

class QGroupBox;
class QLabel;
class QLineEdit;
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

// Each typed character of the box is shown as the mask character.
void MaskTyping(QLineEdit* box, QChar mask);

// The rectangle of a control given in twips.
QRect TwipsRect(int left, int top, int width, int height);
