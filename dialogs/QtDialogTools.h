// DialogTools for the windows: the file and folder pickers of the shared toolkit, as Qt's own
// (non-native) dialogs, so that they behave alike on every desktop. The part free of the GUI
// (the default folder and the test hook that every picker honours) is in
// shared/toolkit/DialogTools.h.
#pragma once

#include "shared/toolkit/DialogTools.h"

#include <cstdint>
#include <string>

class QWidget;

namespace DialogTools {

// Flags of the open dialog. Linux has no executable extensions, so a flag of ours (no Windows
// meaning) lists only the files that the user may execute, with the folders.
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr std::uint32_t OFN_EXPLORER = 0x80000;
inline constexpr std::uint32_t OFN_EXECUTABLESONLY = 0x40000000;

// Shows the open-file dialog modally: the chosen file's full path, "" when cancelled. It opens
// in initialFolder (the default folder when "" and fileName names none) with fileName selected.
// filter is in the Windows form: pairs of a name and its patterns (apart by ";"), each text
// ending with a NUL character; filterIndex counts from 1 (0 is the first as well).
// defaultExtension is added to a typed name without one. With OFN_FILEMUSTEXIST a name that is
// no file is refused with a message and the dialog stays open.
std::string ShowOpenDialog(QWidget* owner, const std::string& initialFolder, int filterIndex,
                           const std::string& filter, const std::string& fileName,
                           const std::string& defaultExtension, std::uint32_t flags,
                           const std::string& title);

// The folder picker (BrowseForFolder) opened at startFolder: the chosen folder, "" when
// cancelled. bAllowCreate lets the user make folders: with the picker's new-folder button, and
// by typing a folder that does not exist, which the picker offers to create. Without it only an
// existing folder can be chosen. flags adds BIF_ flags of the picker (dialogs/FolderPicker.h).
std::string ChooseFolder(QWidget* owner, const std::string& title, const std::string& startFolder,
                         bool bAllowCreate, std::uint32_t flags);

} // namespace DialogTools
