// Window lengths are given in twips (1/1440 inch); on screen they are pixels at 96 DPI, 15 twips
// to the pixel (Qt scales for high DPI).
#pragma once

namespace platform::qt {

constexpr int Twips(int twips) {
    return (twips + 7) / 15;
}

} // namespace platform::qt
