#include "runner/frmMain.h"

#include "platform/Drives.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "platform/Processes.h"
#include "platform/SoundDevices.h"
#include "platform/Text.h"
#include "runner/GetParameter.h"
#include "runner/TestSQLServer.h"
#include "runner/modPing.h"
#include "shared/EventLog.h"
#include "shared/MultimediaAPI.h"
#include "shared/ReplyMessage.h"
#include "shared/TesterCommandLine.h"
#include "shared/modZelvane.h"
#include "shared/toolkit/FileTools.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace {

constexpr int kPauseMilliseconds = 1000;
constexpr int kSqlServerPauseMilliseconds = 3000;
constexpr int kFailuresPerLogLine = 60;
// How long one attempt at the reply may take to connect, and to hand the reply over: short, so
// that an attempt whose handshake a flood of others' connections has dropped is soon made anew.
constexpr std::chrono::seconds kReplyAttemptBound{2};
// The pause between attempts at the reply.
constexpr int kReplyRetryPauseMilliseconds = 100;
// How long a runner waits, after its reply, for Zelvane to read it and close the connection:
// only a Zelvane that never reads keeps it that long.
constexpr std::chrono::seconds kReplyReadBound{60};
const char* const kReplyAddress = "127.0.0.1";
const char* const kSoundSystemMissingText =
    "No sound device can be found: ALSA's library (package libasound2) cannot be loaded";

// The number rounded to a 32-bit whole number (halves to even), nothing when it does not fit.
std::optional<std::int32_t> WholeNumberOf(const std::string& text) {
    double rounded = std::nearbyint(platform::LeadingNumber(text));
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::string Item(const std::string& commandLine, const char* key) {
    return GetParameter(commandLine, key, "=", 0, " ", -1);
}

// True when name(n) equals data, without regard to case, for any n from 1 to count.
bool DeviceFound(const std::string& data, std::uint32_t count, std::string (*name)(std::int32_t)) {
    std::string wanted = platform::LowerCase(data);
    bool found = false;
    for (std::uint32_t n = 1; n <= count; ++n)
        if (platform::LowerCase(name(static_cast<std::int32_t>(n))) == wanted)
            found = true;
    return found;
}

// A loopback address other than 127.0.0.1, picked at random among the 16 million: no other
// user can know it beforehand and take its ports.
std::string OwnLoopbackAddress() {
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> part(0, 255), last(1, 254);
    std::string address;
    do
        address = "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
                  std::to_string(last(random));
    while (address == kReplyAddress);
    return address;
}

// The cause and both remedies of a ping that no socket may be opened for.
std::string PingNotPermittedText() {
    return "Ping not permitted: this user may open no ICMP socket. Either allow one of its groups "
           "in the sysctl net.ipv4.ping_group_range, or give the runner the capability "
           "cap_net_raw: setcap cap_net_raw+ep " +
           platform::JoinPath(platform::ProgramFolder(), platform::ProgramFileName());
}

// The box loads toolkit plug-ins that the caller's environment may name: no ping socket stays
// open for them.
void ShowExclamation(const std::string& text) {
    ClosePingSocket();
    platform::ShowMessageBox(text, platform::MessageIcon::Exclamation);
}

} // namespace

void RunnerClock::Sleep(int milliseconds) {
    platform::SleepMilliseconds(milliseconds);
}

double RunnerClock::Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::int32_t> TestTypeOf(const std::string& commandLine) {
    return WholeNumberOf(Item(commandLine, kTestTypeItem));
}

bool frmMain::Form_Load(const std::string& commandLine) {
    if (!ReadCommandLine(commandLine))
        return false;
    mClock.Sleep(kPauseMilliseconds);
    RunTest();
    // Zelvane proves the reply by looking into this process, which by then holds no ping socket.
    ClosePingSocket();
    return SendReply();
}

bool frmMain::ReadCommandLine(const std::string& commandLine) {
    std::string port = Item(commandLine, kReplyPortItem);
    std::optional<std::int32_t> replyPort = WholeNumberOf(port);
    if (replyPort == 0) {
        ShowExclamation("No TCP Reply Port Specified!");
        return false;
    }
    std::optional<std::int32_t> testType = TestTypeOf(commandLine);
    if (!replyPort || !testType) {
        ShowExclamation(!replyPort ? "Invalid TCP Reply Port: " + port
                                   : "Invalid Test Type: " + Item(commandLine, kTestTypeItem));
        return false;
    }
    mReplyPort = *replyPort;
    mTestType = *testType;
    mIsPrimary = platform::LeadingNumber(Item(commandLine, kPrimaryItem)) == 1;
    mData = Item(commandLine, kDataItem);
    return true;
}

void frmMain::RunTest() {
    switch (mTestType) {
    case TestPing:
        return RepeatUntil(&frmMain::PingOnce, kPauseMilliseconds, " Ping: ");
    case TestFolder:
        return RepeatUntil(&frmMain::ShareOnce, kPauseMilliseconds, " Folder Check: ");
    case TestDrive:
        return RepeatUntil(&frmMain::DriveOnce, kPauseMilliseconds, " Folder Check: ");
    case TestWait:
        mWaitTarget = std::floor(mClock.Now() + platform::LeadingNumber(mData));
        return RepeatUntil(&frmMain::WaitOnce, kPauseMilliseconds);
    case TestWaveOut:
        return RepeatUntil(&frmMain::WaveOutOnce, kPauseMilliseconds);
    case TestWaveIn:
        return RepeatUntil(&frmMain::WaveInOnce, kPauseMilliseconds);
    case TestSqlServer:
        return RepeatUntil(&frmMain::SqlServerOnce, kSqlServerPauseMilliseconds);
    default:
        return; // an unknown type has nothing to test: it succeeds at once
    }
}

void frmMain::RepeatUntil(bool (frmMain::*attempt)(), int pauseMilliseconds,
                          const char* failureWord) {
    while (!(this->*attempt)()) {
        if (failureWord)
            LogFailure(failureWord);
        mClock.Sleep(pauseMilliseconds);
    }
}

bool frmMain::PingOnce() {
    bool answered = PingAddress(mData, mPingReply, true) == 0;
    if (!answered && PingNotPermitted())
        ReportPingNotPermitted();
    return answered;
}

// Said once in the event log. The test goes on: the permission may be granted while it waits.
void frmMain::ReportPingNotPermitted() {
    if (!mPingNotPermittedLogged)
        WriteToLogFile(PingNotPermittedText());
    mPingNotPermittedLogged = true;
}

// An unmounted mount point is an existing empty folder: a folder at or below a mount point
// that fstab declares is there only once that file system is mounted.
bool frmMain::ShareOnce() {
    return FileTools::FolderExists(mData) && !platform::AwaitsMount(mData);
}

bool frmMain::DriveOnce() {
    return platform::DriveReady(mData);
}

bool frmMain::WaitOnce() {
    return std::floor(mClock.Now()) > mWaitTarget;
}

bool frmMain::WaveOutOnce() {
    return SoundSystemLoaded() && DeviceFound(mData, waveOutGetNumDevs(), WaveOutDeviceName);
}

bool frmMain::WaveInOnce() {
    return SoundSystemLoaded() && DeviceFound(mData, waveInGetNumDevs(), WaveInDeviceName);
}

// Without ALSA's library no device is found. The event log says so once; the test goes on, since
// the library may be installed while it waits.
bool frmMain::SoundSystemLoaded() {
    if (platform::SoundSystemAvailable())
        return true;
    if (!mSoundSystemMissingLogged)
        WriteToLogFile(kSoundSystemMissingText);
    mSoundSystemMissingLogged = true;
    return false;
}

// What an attempt finds to say (the client is missing, another user holds the server's port) is
// said once in the event log; the test goes on, as for a server that is not up.
bool frmMain::SqlServerOnce() {
    std::string note;
    bool accepted = TestSQLServer(mIsPrimary, note);
    if (!note.empty() && mSqlServerNotesLogged.insert(note).second)
        WriteToLogFile(note);
    return accepted;
}

// The 1st, 61st, 121st ... failure is logged.
void frmMain::LogFailure(const char* failureWord) {
    if (mAttempt % kFailuresPerLogLine == 0)
        WriteToLogFile(std::string("Test Failure (") + (mIsPrimary ? "Primary" : "Alternate") +
                       failureWord + mData + " is not available");
    ++mAttempt;
}

// A reply is tried until it is delivered: the runner ends with its Zelvane, so a flood of
// others' connections or a spell without free local ports delays the reply and never loses it.
// Only a reply port that cannot be had ends the runner without a reply, and without a word: a
// runner never reports a failure. Zelvane counts a reply only once it has seen that this runner
// holds the sending end of the connection: the runner holds its end until Zelvane has read the
// reply and closed the connection.
bool frmMain::SendReply() {
    std::string from; // the system's choice
    for (;;) {
        sckReply.Close();
        if (sckReply.Connect(kReplyAddress, mReplyPort, from) &&
            sckReply.WaitUntilConnected(kReplyAttemptBound) &&
            sckReply.SendData(ReplyMessage(mTestType, mIsPrimary), kReplyAttemptBound))
            break;
        using Failure = platform::TcpSocket::ConnectFailure;
        Failure failure = sckReply.LastConnectFailure();
        if (failure == Failure::BadRequest)
            return false;
        // Every local port towards the reply port is taken (another user's connections may hold
        // them): the next attempt comes from a loopback address of the runner's own.
        if (failure == Failure::NoLocalPort)
            from = OwnLoopbackAddress();
        mClock.Sleep(kReplyRetryPauseMilliseconds);
    }
    sckReply.EndSendingAndWaitForClose(kReplyReadBound);
    sckReply.Close();
    return true;
}
