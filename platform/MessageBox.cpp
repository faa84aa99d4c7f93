#include "platform/MessageBox.h"

#include "platform/Locations.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace platform {
namespace {

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// The desktop message box of the plug-in in the program folder, loaded on first use so that a
// program that never shows a box never loads the GUI toolkit; null when it cannot be loaded.
DesktopMessageBoxFunction DesktopMessageBox() {
    static DesktopMessageBoxFunction show = [] {
        std::string path = JoinPath(ProgramFolder(), kMessageBoxPluginFile);
        void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return plugin ? reinterpret_cast<DesktopMessageBoxFunction>(
                            dlsym(plugin, kMessageBoxPluginSymbol))
                      : nullptr;
    }();
    return show;
}

MessageAnswer DefaultAnswer(MessageButtons buttons) {
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

} // namespace

MessageAnswer ShowMessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    if (auto& handler = Handler())
        return handler(text, icon, buttons);
    if (DisplayAvailable())
        if (auto show = DesktopMessageBox())
            return static_cast<MessageAnswer>(
                show(text.c_str(), static_cast<int>(icon), static_cast<int>(buttons)));
    std::fprintf(stderr, "%s\n", text.c_str());
    return DefaultAnswer(buttons);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

} // namespace platform
