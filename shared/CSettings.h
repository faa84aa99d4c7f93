// CSettings: every program setting, read from and written to the settings file at the time of
// the call (key "SOFTWARE\Orvanta\Zelvane v1", section General of its Settings.ini). It keeps
// no values, so any number of instances in any number of processes agree. A value written
// with its default is removed from the file. Each property has a get and a set overload.
//
// A save of many values (a dialog's OK) opens an update: from BeginUpdate on, the sets are
// gathered, and CommitUpdate stores them all in one change of the file, so that a crash or
// another process finds the old values or the new ones, never a mix.
#pragma once

#include "shared/ActionRecord.h"
#include "shared/modReg2Ini.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // Actions 1 to count of the sequence as records (the first five fields, and IsPrimary);
    // the set writes the count and every record's five values, in that order.
    std::vector<ActionRecord> SequenceActions(bool primary, std::int32_t count) const;
    void SequenceActions(bool primary, const std::vector<ActionRecord>& newVal);

    std::int32_t AlternateSequenceDelay() const;
    void AlternateSequenceDelay(std::int32_t newVal);

    bool UsePassword() const;
    void UsePassword(bool newVal);
    // The Md5Hex digest of the settings password (that of the empty text when none is set).
    std::string Password() const;
    void Password(const std::string& newVal);

    std::string LogLocation() const;
    void LogLocation(const std::string& newVal);

    // From here on the sets gather their values into the returned update, which other writers
    // of the same save may join (a connection's secret and values), until CommitUpdate. The
    // gets go on reading the file as it stands.
    RegUpdate& BeginUpdate();
    // Stores the gathered values (RegUpdate::Commit) and ends the update. False, with the file
    // and the reason in failure, when a file cannot be written: no file (settings or
    // credentials) then holds any of the new values.
    bool CommitUpdate(SaveFailure& failure);

private:
    std::unique_ptr<RegUpdate> update_; // while an update is open
};

// The event log's folder when the setting LogLocation is unset.
std::string DefaultLogLocation();

// The settings key of the program.
extern const char* const kSettingsKey;

// The key under which a sequence's SQL Server connection is stored: the settings key followed
// by "\Primary" or "\Secondary" (root HKEY_LOCAL_MACHINE).
std::string SqlSettingsKey(bool primary);
