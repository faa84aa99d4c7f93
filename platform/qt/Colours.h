// The colours of the pictures that the program draws (the main window's, the dialogs').
#pragma once

#include <QColor>

namespace platform::qt::Colours {

inline const QColor Green(0x2e, 0x9d, 0x3a);
inline const QColor Red(0xd0, 0x21, 0x21);
inline const QColor Steel(0x55, 0x60, 0x70);
inline const QColor Blue(0x1f, 0x4e, 0x8c);
inline const QColor Amber(0xe0, 0xa0, 0x20);

} // namespace platform::qt::Colours
