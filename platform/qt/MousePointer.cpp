/*
 * Drives Qt's stack of override cursors: Hourglass pushes a wait cursor for its lifetime, and
 * DefaultPointer pops them all.
 */
#include "platform/qt/MousePointer.h"

#include <QApplication>

namespace platform::qt {

Hourglass::Hourglass() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

Hourglass::~Hourglass() {
    QApplication::restoreOverrideCursor();
}

void DefaultPointer() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace platform::qt
