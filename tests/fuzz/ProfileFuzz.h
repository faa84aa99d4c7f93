// What the fuzz targets of the settings files share: a root folder of their own for the whole
// run, and the check that a write changed no value but its own.
#pragma once

#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

// Stops the run with the message, so that libFuzzer keeps the input that broke the rule.
inline void Require(bool rule, const char* message) {
    if (!rule) {
        std::fprintf(stderr, "broken: %s\n", message);
        std::abort();
    }
}

// ZELVANE_ROOT for the whole run, removed when it ends.
inline const TempFolder& FuzzRoot() {
    static ScopedRoot root("zelvane-fuzz");
    return root;
}
