// One action of a sequence: a program to start. The configuration dialogs use the first five
// fields; the main window adds the last three.
#pragma once

#include <cstdint>
#include <string>

// A sequence holds at most this many actions.
constexpr std::int32_t kMaxActions = 99;

struct ActionRecord {
    std::string Name;            // the action's title
    std::string Data;            // path of the program (or script) to start
    std::string CommandLine;     // further arguments for the program
    bool WaitFor = false;        // the next action starts only after this program has ended
    bool StartMinimized = false; // the program starts minimised, without taking the focus
    bool IsPrimary = false;      // the action belongs to the primary sequence
    bool Launched = false;       // its start has been attempted in the current action sequence
    bool Failed = false;         // its start failed
};
