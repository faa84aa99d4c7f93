#include "platform/MessageBox.h"

#include <cstdio>

namespace platform {
namespace {

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

} // namespace

MessageAnswer ShowMessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    if (auto& handler = Handler())
        return handler(text, icon, buttons);
    std::fprintf(stderr, "%s\n", text.c_str());
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

} // namespace platform
