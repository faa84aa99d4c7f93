// The decisions of the program settings dialog, free of the window: the checks of its OK button
// in their order with their messages, the log folder that OK makes when it is missing, and the
// automatic-logon status text.
#pragma once

#include <string>

// True when the digest stands for no password: empty, or the digest of the empty text.
bool IsNoPassword(const std::string& digest);

// The checks of OK, in their order: the message of the first that fails, "" when all pass. The
// delay is the number the text begins with (0 for none) and must lie from 0 to 3600; a ticked
// password box needs a password; the log folder must be given (an empty one is a folder that does
// not exist) and be a full path (beginning with "/"), so that it names the same folder wherever
// the program starts. Nothing is written.
std::string CheckProgramSettings(const std::string& delayText, bool passwordTicked,
                                 const std::string& passwordDigest, const std::string& logPath);

// The last check of OK, once the others have passed: the log folder exists or is created now
// (with missing parents). Its message when neither, else "".
std::string PrepareLogFolder(const std::string& logPath);

// The automatic-logon status as the Winlogon values of the machine tell it.
std::string AutomaticLogonStatus();
