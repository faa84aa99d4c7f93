// A fresh ZELVANE_ROOT for every test, removed afterwards.
#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

// Each test gets its own TempFolder named "zelvane", and SetUp exports it as the root before the
// test body runs.
class RootFixture : public ::testing::Test {
protected:
    void SetUp() override { root_.ExportAsRoot(); }

    std::string At(const std::string& relative) const { return root_.At(relative); }
    // The product key's INI file, built from the same root as At().
    std::string SettingsFile() const { return At("var/lib/Orvanta/Zelvane v1/Settings.ini"); }

    TempFolder root_{"zelvane"};
};
