// Opening a document, folder, mail or web address with the desktop's program, for the windows:
// when the desktop's opener cannot be started, the user is told what is missing and the debug
// trace keeps a line of it, so that a command never does nothing without a word.
#pragma once

#include <string>

// Opens the target with the desktop's program (xdg-open), showing the hourglass meanwhile; true
// when the opener started.
bool OpenOnDesktop(const std::string& target);
