// The one message box of the desktop, shared by the main program and the message-box plug-in:
// the system's icons and buttons as a QMessageBox with the application's title.
#pragma once

#include "platform/MessageBox.h"

class QString;
class QWidget;

namespace platform::qt {

// Shows the box over parent (none: a window of its own) until the user answers it; a box with
// only OK answers Ok, a question Yes or No (No when it is closed).
MessageAnswer ShowDesktopMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons,
                                    QWidget* parent);

} // namespace platform::qt
