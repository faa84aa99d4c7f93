// The opaque window handle of the platform layer (platform/FolderBrowser.h) for a Qt widget, and
// the widget back from such a handle.
#pragma once

#include "platform/FolderBrowser.h"

#include <QWidget>

namespace platform::qt {

inline WindowHandle Handle(QWidget* widget) {
    return reinterpret_cast<WindowHandle>(widget);
}

inline QWidget* Widget(WindowHandle handle) {
    return reinterpret_cast<QWidget*>(handle);
}

} // namespace platform::qt
