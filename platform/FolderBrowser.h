// The shell's folder browse dialog. A program with a GUI installs the window that shows it (as
// it installs its message boxes); a program without one has no picker, and every browse counts
// as cancelled. The window talks to its caller through a callback, as the shell's dialog does:
// it reports when it opens and when the user confirms a typed name that is not an existing
// folder, and the callback may select a folder in it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// A window of the program with a GUI, opaque here (platform/qt/WindowHandle.h makes one).
struct WindowHandleTag;
using WindowHandle = WindowHandleTag*;

// Flags of the browse dialog.
inline constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 0x1; // folders of the file system only
inline constexpr std::uint32_t BIF_EDITBOX = 0x10;         // a box to type a folder name into
inline constexpr std::uint32_t BIF_VALIDATE = 0x20;        // report a typed name that is no folder
inline constexpr std::uint32_t BIF_NEWDIALOGSTYLE = 0x40;  // with a button that makes a new folder

// Events of the browse dialog, raised to its callback.
inline constexpr int BFFM_INITIALIZED = 1;    // the dialog has opened
inline constexpr int BFFM_VALIDATEFAILED = 3; // the user confirmed a typed name that is no folder

// The browse dialog as its callback sees it.
class FolderBrowseWindow {
public:
    virtual ~FolderBrowseWindow() = default;
    // Selects the folder, which becomes the answer unless the user picks another.
    virtual void SetSelection(const std::string& path) = 0;
};

// The callback gets the window, the event and its text (for BFFM_VALIDATEFAILED the full path
// of the typed name). Its answer to BFFM_VALIDATEFAILED: 0 closes the dialog with the selected
// folder, anything else keeps it open.
using BrowseCallbackProc = std::function<int(FolderBrowseWindow&, int event, const std::string&)>;

struct BrowseInfo {
    WindowHandle owner = nullptr;
    std::string title;
    std::uint32_t flags = 0;
    BrowseCallbackProc callback;
};

// Shows the browse dialog modally: the chosen folder, nothing when the user cancelled.
std::optional<std::string> SHBrowseForFolder(const BrowseInfo& info);

using FolderBrowser = std::function<std::optional<std::string>(const BrowseInfo&)>;
void SetFolderBrowser(FolderBrowser browser);

} // namespace platform
