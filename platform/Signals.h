// Signal set-up of a program that runs without an event loop (the test runner).
#pragma once

namespace platform {

// Lets SIGTERM end the process at any moment: its default action, unblocked, whatever the
// process inherited.
void AllowTermination();

// Lets the system reap the process's children as they end; none of them can be waited for
// afterwards.
void ReapChildrenAutomatically();

} // namespace platform
