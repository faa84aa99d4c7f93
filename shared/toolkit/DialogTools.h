// DialogTools: the file and folder pickers of the shared toolkit. This part is free of the GUI:
// the folder where a picker opens when its caller names none, and the test hook that every
// picker honours. The pickers themselves are windows (dialogs/DialogTools.h).
#pragma once

#include <optional>
#include <string>

namespace DialogTools {

// The folder a picker selects when its caller gave no start folder: the user's home folder.
std::string DefaultFolder();

// For tests that only need a chosen path: the next picker that opens answers with the path
// at once, as if the user had chosen it ("" as if the user had cancelled), without a window.
void SetNextChosenPath(const std::string& path);
// The path that the next picker is to answer with, once; nothing when none is set.
std::optional<std::string> TakeNextChosenPath();

} // namespace DialogTools
