// GoodInputBox: asks the user for one line of text in a small topmost window (frmGoodInputBox),
// optionally masked, and tells the caller whether the user cancelled.
#pragma once

#include <cstdint>
#include <string>

class QIcon;
class QWidget;

// Shows the prompt (blanks around it removed) under the title (likewise) with the default text
// (kept as it is) in the box. maxLength limits what can be typed (0: no limit; a longer default
// still goes in whole). passwordChar's first character masks each typed character (none when
// empty). modal makes the window modal to the program; otherwise the program's other windows go
// on while the call waits. backColor is the window's colour (platform/qt/OleColor.h); icon, or
// else the owner's icon, is the window's icon. The call returns once the window has closed, and
// the owner, when there is one, is shown.
//
// True when the user cancelled (Cancel, Escape or the close box): returnValue is then empty.
// False when the user accepted with OK or Enter: returnValue is the text as typed, possibly
// empty.
bool GoodInputBox(const std::string& prompt, const std::string& title,
                  const std::string& defaultText, std::int32_t maxLength, std::string& returnValue,
                  QWidget* ownerForm, const std::string& passwordChar, bool modal,
                  std::uint32_t backColor, const QIcon* icon);
