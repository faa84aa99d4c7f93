// Desktop pieces of the platform layer for a program with a Qt GUI: message boxes as
// QMessageBox (with the application's title) and the count of top-level windows for the
// debug trace.
#pragma once

namespace platform::qt {

void InstallQtMessageBoxHandler();
void InstallTopLevelWindowCounter();

} // namespace platform::qt
