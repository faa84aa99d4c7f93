#include "platform/qt/OleColor.h"

#include <QApplication>
#include <QPalette>

namespace platform::qt {
namespace {

constexpr std::uint32_t kSystemColour = 0x80000000u;

QPalette::ColorRole SystemRole(std::uint32_t index) {
    switch (index) {
    case 5: // window
        return QPalette::Base;
    case 8: // window text
        return QPalette::Text;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 16: // button shadow
        return QPalette::Mid;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // dark shadow
        return QPalette::Dark;
    case 23: // tool tip text
        return QPalette::ToolTipText;
    case 24: // tool tip background
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}

} // namespace

QColor OleColor(std::uint32_t value) {
    if (value & kSystemColour)
        return QApplication::palette().color(SystemRole(value & 0xFF));
    return QColor(value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF);
}

} // namespace platform::qt
