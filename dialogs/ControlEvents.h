// The control events that the dialogs share: getting and losing the focus, a click on a control
// that has no click of its own, and typed keys passed through the toolkit's key filter.
#pragma once

#include <cstdint>
#include <functional>

class QLineEdit;
class QWidget;

// Runs the handler each time the widget gets the keyboard focus.
void OnGotFocus(QWidget* widget, std::function<void()> handler);
// Runs the handler each time the widget loses the keyboard focus.
void OnLostFocus(QWidget* widget, std::function<void()> handler);

// Runs the handler when the widget is clicked: the left button released over it, or, when the
// widget takes the focus, Space or Enter pressed while it has the focus.
void OnClick(QWidget* widget, std::function<void()> handler);

// Passes each typed printable character of the box through CoreTools::FilterKeyAscii with the
// mode: a character that it turns into 0 is swallowed. Editing keys (Backspace, Delete, arrows,
// the clipboard's shortcuts) pass, and so does pasted text.
void FilterTypedKeys(QLineEdit* box, std::int32_t mode);

// The box's whole text is selected each time it gets the focus (ControlTools::SelectAllText).
void SelectAllOnFocus(QLineEdit* box);

// Raises the box's KeyPress event for each typed printable character: the handler gets its
// character code (beyond ASCII "?") and may replace it; 0 swallows the key. Editing keys,
// shortcuts (with Ctrl, Alt or Meta) and pasted text pass unfiltered.
void OnKeyPress(QLineEdit* box, std::function<void(std::int16_t& keyAscii)> handler);
