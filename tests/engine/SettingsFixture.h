// A fresh root with a settings object, and the ways the tests fill in the sequences.
#pragma once

#include "shared/CSettings.h"
#include "tests/support/RootFixture.h"

#include <memory>
#include <string>

class SettingsFixture : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        settings_ = std::make_unique<CSettings>();
    }

    void AddAction(bool primary, const std::string& name, const std::string& program,
                   const std::string& commandLine = "", bool waitFor = false) {
        int n = settings_->ActionCount(primary) + 1;
        settings_->ActionCount(primary, n);
        settings_->ActionName(primary, n, name);
        settings_->ActionData(primary, n, program);
        settings_->ActionCommandLine(primary, n, commandLine);
        settings_->ActionWaitFor(primary, n, waitFor);
    }
    void EnableTest(bool primary, int type, const std::string& data) {
        settings_->TestEnabled(primary, type, true);
        settings_->TestData(primary, type, data);
    }

    std::unique_ptr<CSettings> settings_;
};
