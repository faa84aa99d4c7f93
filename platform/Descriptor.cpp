/*
 * Owns at most one descriptor, -1 for none; a move passes it on through release, and reset closes
 * the held one first.
 */
#include "platform/Descriptor.h"

#include <unistd.h>
#include <utility>

namespace platform {

Descriptor::~Descriptor() {
    reset();
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

void Descriptor::reset(int fd) {
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

int Descriptor::release() {
    return std::exchange(fd_, -1);
}

} // namespace platform
