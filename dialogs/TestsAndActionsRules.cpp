/*
 * Implements the Tests and Actions dialog's OK checks and its button rule over plain
 * SequenceEntries values. The kTestChecks table fixes which field each ticked test needs and the
 * order in which those checks run. FirstFailedCheck walks that table once per checked sequence
 * before it looks at action counts. ActionButtonRule derives the five button states from the
 * list's state alone.
 */
#include "dialogs/TestsAndActionsRules.h"

#include "platform/Text.h"
#include "shared/ActionRecord.h"

namespace {

// A ticked test whose field is not filled in: its message after the sequence's name.
struct TestCheck {
    std::int32_t testType;
    bool (*fails)(const SequenceEntries&);
    const char* message;
};

// Table order is check order, and each testType indexes Ticked, so it must be below
// kTestTypeCount. Each message starts with a space so that it follows the sequence name.
const TestCheck kTestChecks[] = {
    {TestPing, [](const SequenceEntries& s) { return s.PingAddress.empty(); },
     " Test: You must enter an address to Ping!"},
    {TestWait, [](const SequenceEntries& s) { return platform::LeadingNumber(s.Seconds) <= 0; },
     " Test: You must enter the number of seconds to wait for!"},
    {TestSqlServer, [](const SequenceEntries& s) { return !s.SqlServerConfigured; },
     " Test: You must specify a valid SQL Server instance to check for!"},
    {TestFolder, [](const SequenceEntries& s) { return s.Share.empty(); },
     " Test: You must enter the name of the share to check for!"},
    {TestDrive, [](const SequenceEntries& s) { return !s.DriveChosen; },
     " Test: You must select the drive letter to check for!"},
    {TestWaveIn, [](const SequenceEntries& s) { return !s.AudioInChosen; },
     " Test: You must select a Sound Device to check for!"},
    {TestWaveOut, [](const SequenceEntries& s) { return !s.AudioOutChosen; },
     " Test: You must select a Sound Device to check for!"},
};

const char* SequenceName(int sequence) {
    return sequence == 0 ? "Primary" : "Alternate";
}

} // namespace

std::optional<FailedCheck> FirstFailedCheck(const SequenceEntries& primary,
                                            const SequenceEntries& alternate,
                                            bool alternateEnabled) {
    bool anyPrimary = false;
    for (bool ticked : primary.Ticked)
        anyPrimary = anyPrimary || ticked;
    if (alternateEnabled && !anyPrimary)
        return FailedCheck{"You must select at least 1 Primary test to use if you want to use the "
                           "Alternate Sequence"};
    const SequenceEntries* sequences[] = {&primary, &alternate};
    // With the alternate sequence off, its entries are never looked at, whether ticked or not.
    int checked = alternateEnabled ? 2 : 1;
    for (int i = 0; i < checked; ++i)
        for (const TestCheck& check : kTestChecks)
            if (sequences[i]->Ticked[check.testType] && check.fails(*sequences[i]))
                return FailedCheck{SequenceName(i) + std::string(check.message),
                                   FailedCheck::Focus::TestField, i, check.testType};
    // Action counts come only after every test field of both sequences, so a missing alternate
    // ping address is reported before a primary sequence with no actions.
    for (int i = 0; i < checked; ++i)
        if (sequences[i]->ActionCount == 0)
            return FailedCheck{
                SequenceName(i) +
                    std::string(" Test: You have not entered any actions to perform!"),
                FailedCheck::Focus::AddAction, i};
    return std::nullopt;
}

ActionButtonStates ActionButtonRule(bool listEnabled, int itemCount, int selectedIndex) {
    // With 3 items and item 2 selected, Edit, Delete and Up are on, Add is on while 3 is below
    // kMaxActions, and Down is off because 2 is not below 2. With nothing selected (-1), only Add
    // can be on.
    return {listEnabled && itemCount < kMaxActions, listEnabled && selectedIndex >= 0,
            listEnabled && selectedIndex >= 0, listEnabled && selectedIndex > 0,
            listEnabled && selectedIndex >= 0 && selectedIndex < itemCount - 1};
}
