// The events of the design's text boxes that Qt has no signal for: KeyPress, raised for each
// typed character with its character code, which the handler may replace (0 discards the key),
// and GotFocus. Keys that type no character (arrows, function keys) are not raised, and text
// pasted into a box is not filtered.
#pragma once

#include <cstdint>
#include <functional>

class QLineEdit;
class QWidget;

void OnKeyPress(QLineEdit* box, std::function<void(std::int16_t& keyAscii)> handler);
void OnGotFocus(QWidget* control, std::function<void()> handler);
