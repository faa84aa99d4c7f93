// The decisions of the Tests and Actions dialog, free of the window: the checks of its OK button
// in their order with their messages, and the rule that enables a sequence's action buttons.
#pragma once

#include "shared/modZelvane.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What one sequence's controls hold, as far as the checks look at it.
struct SequenceEntries {
    std::array<bool, kTestTypeCount> Ticked{}; // the test boxes, by test type
    std::string PingAddress;
    std::string Seconds;
    std::string Share;
    bool SqlServerConfigured = false;
    bool DriveChosen = false;
    bool AudioInChosen = false;
    bool AudioOutChosen = false;
    int ActionCount = 0;
};

// The first check that fails: its message and where the focus goes.
struct FailedCheck {
    enum class Focus { None, TestField, AddAction };
    std::string Message;
    Focus FocusOn = Focus::None;
    int Sequence = 0;           // 0 primary, 1 alternate
    std::int32_t TestType = -1; // the test whose field gets the focus
};

// The checks of OK in their order: with the alternate sequence on, at least one primary test;
// then the ticked tests of the primary sequence and (when on) of the alternate one, each in the
// order ping, seconds, SQL Server, share, drive, audio in, audio out; then each of those
// sequences has an action. Nothing when every check passes.
std::optional<FailedCheck> FirstFailedCheck(const SequenceEntries& primary,
                                            const SequenceEntries& alternate,
                                            bool alternateEnabled);

// The enabled states of a sequence's five action buttons, from whether its list is enabled, the
// list's item count and its selected index (-1 for none). A sequence holds at most 99 actions.
struct ActionButtonStates {
    bool Add = false;
    bool Edit = false;
    bool Delete = false;
    bool Up = false;
    bool Down = false;
};
ActionButtonStates ActionButtonRule(bool listEnabled, int itemCount, int selectedIndex);
