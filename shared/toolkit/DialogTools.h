// DialogTools: the file and folder pickers of the shared toolkit. This part is free of the GUI:
// the folder where a picker opens when its caller names none, and the test hook that every
// picker honours. The pickers themselves are windows (dialogs/QtDialogTools.h and
// dialogs/FolderPicker.h).
#pragma once

#include <functional>
#include <string>

namespace DialogTools {

// The folder a picker selects when its caller gave no start folder: the user's home folder.
std::string DefaultFolder();

// For tests that only need a chosen path: the next picker that opens answers with the path
// at once, as if the user had chosen it ("" as if the user had cancelled), without a window.
void SetNextChosenPath(const std::string& path);

// The answer of a picker: what showPicker hands back, or the path set for the next picker (once)
// without showing one.
std::string PickerAnswer(const std::function<std::string()>& showPicker);

} // namespace DialogTools
