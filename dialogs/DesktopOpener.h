// Opening a document, folder, mail or web address with the desktop's program, for the windows:
// when the desktop's opener cannot be started, or ends with a failure (the file does not exist,
// no program for that kind of file, that program failed...), the user is told why and the debug
// trace keeps a line of it, so that a command never does nothing without a word.
#pragma once

#include <string>

// Opens the target with the desktop's program (xdg-open), showing the hourglass meanwhile; true
// when the opener started. An opener that fails later is said when it ends, from the event loop.
bool OpenOnDesktop(const std::string& target);
