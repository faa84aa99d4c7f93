// Colours as the windows' colour properties hold them: a 32-bit value whose set top bit selects a
// system colour by its index (0x8000000F is the button face), and otherwise red, green and blue
// in its three low bytes, red lowest.
#pragma once

#include <QColor>
#include <cstdint>

namespace platform::qt {

// The colour; a system colour is taken from the application's palette (an index without a
// counterpart there gives the window background).
QColor OleColor(std::uint32_t value);

} // namespace platform::qt
