// One slot of the main window's test table: one pair of sequence and test type.
#pragma once

#include "platform/ProcessHandle.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

struct TestRecord {
    bool Enabled = false;      // the test is switched on in the settings
    std::string Name;          // display name of the test type
    std::int32_t TestType = 0; // 0 to 6
    std::string Data;          // the test's argument as stored in the settings
    bool IsPrimary = false;    // the slot belongs to the primary sequence
    bool Finished = false;     // the test has ended in the current run
    bool Failed = false;       // the test has ended without success
    pid_t ProcessId = 0;       // the test's runner; 0 when none was started
    // The runner, held from its start: it is signalled through this handle only, since its id
    // may pass to another process once it has ended and been reaped.
    platform::ProcessHandle Runner;
};
