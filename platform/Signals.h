// Signal set-up of a program that runs without an event loop (the test runner).
#pragma once

namespace platform {

// Lets SIGTERM end the process at any moment: its default action, unblocked, whatever the
// process inherited.
void AllowTermination();

// Lets the system reap the process's children as they end; none of them can be waited for
// afterwards.
void ReapChildrenAutomatically();

// Makes the kernel end the process (SIGTERM) when the process that started it ends, however
// that ends (killed, crashed); ends it at once when the parent has already gone meanwhile.
void EndWithParent();

} // namespace platform
