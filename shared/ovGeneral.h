// General routines shared by the programs: process and shell routines, the rule for the
// programs that root starts, and the update-information dates. The folder picker is a window
// (dialogs/FolderPicker.h).
#pragma once

#include "shared/DayTimeRecord.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// True when a process with that id exists (and has not ended) and may be inspected by us.
bool IsProcessRunning(pid_t processId);

// Opens the file with its program (an executable file is started itself, as root only where
// MayStartProgram lets it); with wait set, returns only after the started process has ended,
// while the program's event loop goes on.
// Linux has no portable way to ask a program for a window state, so none is passed.
void ShellExecuteAndWait(const std::string& file, bool wait);

// Root takes nothing that decides a path or a program from a configuration file that another
// user can change, as sshd and sudo refuse such files (platform::WhyOthersMayChange): why not,
// "Zelvane runs as root, and other users can change that file (...)", or "" when we are not root
// or only root can change the file. For a file of the machine-wide configuration (Settings.ini,
// the machine hive) it ends with how an administrator locks the configuration.
std::string RootDistrustOf(const std::string& file);
// The reason why the programs that the file names are not started (RootDistrustOf), for the
// event log, the debug trace and the screen: "" when they may be.
std::string RefusalOfProgramsIn(const std::string& file);
// The reason why root takes a folder that the file names as unset, for the event log, from the
// file's distrust (RootDistrustOf): what names the setting, such as "log folder".
std::string RefusalOfFolderIn(const std::string& file, const std::string& what,
                              const std::string& folder, const std::string& distrust);
// Why root does not start the program of an action, for the event log: "" when we are not root,
// when the program is not found (its start fails as any missing program's) or when only root
// can change it (platform::ProgramRefusal).
std::string RefusalOfProgram(const std::string& program);
// Why a program whose start failed did not start, for the trace: "not found", "not executable",
// or "it could not be started" (its arguments hold a NUL byte, say).
std::string WhyProgramDidNotStart(const std::string& program);
// Writes the refusal into the event log and the debug trace.
void LogRefusal(const std::string& refusal);
// True when the programs that the file names may be started; otherwise the refusal is logged and
// shown in a message box.
bool MayStartProgramsOf(const std::string& file);
// True when root may start the program itself (RefusalOfProgram); otherwise the refusal is logged
// and shown in a message box.
bool MayStartProgram(const std::string& program);

enum class SignwellLaunch { Started, NotInstalled, Refused };
// Finds the automatic-logon utility (the "AppLocation" setting of Orvanta\Utils\Signwell v2,
// else "Veltrane Shared/Signwell" under the common program files folder), starts it and waits
// until it ends. NotInstalled when the utility is not there; Refused, with the refusal logged
// and shown, when the file of that setting may not name programs (MayStartProgramsOf) or root
// may not start the utility itself (MayStartProgram).
SignwellLaunch LaunchSignwell2();

// True when the program runs as a 32-bit process on a 64-bit system.
bool IsRunningOnWow64();

// Fills every byte of bytes from text: the text cut to the array's length, the rest zeros.
void CopyStringToByteArray(std::vector<unsigned char>& bytes, const std::string& text);

// The date as "YYYY-MM-DDThh:nn:ss".
std::string FormatIsoDateTime(const DayTimeRecord& stamp);

// True when the file exists and either no date is recorded for it under the HKEY_CURRENT_USER
// key or the file is newer than the recorded date.
bool IsUpdateInformationNewer(const std::string& file, const std::string& subKey);

// Records the file's date (in UTC) under the HKEY_CURRENT_USER key, when the file exists.
void StoreUpdateInformationFileDate(const std::string& file, const std::string& subKey);
