// CSettings: every program setting, read from and written to the settings file at the time of
// the call (key "SOFTWARE\Orvanta\Zelvane v1", section General of its Settings.ini). It keeps
// no values, so any number of instances in any number of processes agree. A value written
// with its default is removed from the file. Each property has a get and a set overload.
#pragma once

#include <cstdint>
#include <string>

class CSettings {
public:
    // Creates the settings folder when it is missing.
    CSettings();

    bool UseAlternateSequence() const;
    void UseAlternateSequence(bool newVal);

    bool TestEnabled(bool primary, std::int32_t testType) const;
    void TestEnabled(bool primary, std::int32_t testType, bool newVal);
    std::string TestData(bool primary, std::int32_t testType) const;
    void TestData(bool primary, std::int32_t testType, const std::string& newVal);

    bool ActionWaitFor(bool primary, std::int32_t actionNum) const;
    void ActionWaitFor(bool primary, std::int32_t actionNum, bool newVal);
    bool ActionStartMinimized(bool primary, std::int32_t actionNum) const;
    void ActionStartMinimized(bool primary, std::int32_t actionNum, bool newVal);
    std::string ActionData(bool primary, std::int32_t actionNum) const;
    void ActionData(bool primary, std::int32_t actionNum, const std::string& newVal);
    std::string ActionName(bool primary, std::int32_t actionNum) const;
    void ActionName(bool primary, std::int32_t actionNum, const std::string& newVal);
    std::string ActionCommandLine(bool primary, std::int32_t actionNum) const;
    void ActionCommandLine(bool primary, std::int32_t actionNum, const std::string& newVal);
    std::int32_t ActionCount(bool primary) const;
    void ActionCount(bool primary, std::int32_t newVal);

    std::int32_t AlternateSequenceDelay() const;
    void AlternateSequenceDelay(std::int32_t newVal);

    bool UsePassword() const;
    void UsePassword(bool newVal);
    // The Md5Hex digest of the settings password (that of the empty text when none is set).
    std::string Password() const;
    void Password(const std::string& newVal);

    std::string LogLocation() const;
    void LogLocation(const std::string& newVal);
};

// The settings key of the program.
extern const char* const kSettingsKey;

// The key under which a sequence's SQL Server connection is stored: the settings key followed
// by "\Primary" or "\Secondary" (root HKEY_LOCAL_MACHINE).
std::string SqlSettingsKey(bool primary);
