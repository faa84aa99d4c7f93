// The program-wide mouse pointer: the hourglass while work that may take a while runs, and the
// way back to the default pointer.
#pragma once

namespace platform::qt {

// Shows the hourglass pointer over every window of the program while it lives.
class Hourglass {
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// Sets the program-wide pointer back to the default, whatever set it.
void DefaultPointer();

} // namespace platform::qt
