// The runner's window (never shown): it reads the test from the command line, repeats it until
// it succeeds and then sends the success reply to the main program.
#pragma once

#include "platform/TcpSocket.h"
#include "runner/modPing.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

// The pauses between attempts and the current time; tests put a clock of their own in its place.
class RunnerClock {
public:
    virtual ~RunnerClock() = default;
    virtual void Sleep(int milliseconds);
    // The current date-time in seconds.
    virtual double Now();
};

// The test type that the command line names; nothing when it names none that fits a 32-bit
// whole number. Reads nothing but the text.
std::optional<std::int32_t> TestTypeOf(const std::string& commandLine);

class frmMain {
public:
    explicit frmMain(RunnerClock& clock) : mClock(clock) {}

    // The whole run on the command line's text; true when the reply was sent.
    bool Form_Load(const std::string& commandLine);

private:
    bool ReadCommandLine(const std::string& commandLine);
    void RunTest();
    void RepeatUntil(bool (frmMain::*attempt)(), int pauseMilliseconds,
                     const char* failureWord = nullptr);
    bool PingOnce();
    bool ShareOnce();
    bool DriveOnce();
    bool WaitOnce();
    bool WaveOutOnce();
    bool WaveInOnce();
    bool SoundSystemLoaded();
    bool SqlServerOnce();
    void LogFailure(const char* failureWord);
    void ReportPingNotPermitted();
    bool SendReply();

    RunnerClock& mClock;
    std::int32_t mReplyPort = 0;
    std::int32_t mTestType = 0;
    bool mIsPrimary = false;
    std::string mData;
    std::int32_t mAttempt = 0;
    bool mPingNotPermittedLogged = false;
    bool mSoundSystemMissingLogged = false;
    std::set<std::string> mSqlServerNotesLogged;
    double mWaitTarget = 0;
    ICMP_ECHO_REPLY mPingReply;
    platform::TcpSocket sckReply;
};
