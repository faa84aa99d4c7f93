#include "engine/ReplyListener.h"

#include "platform/ListenSocket.h"
#include "shared/DebugTrace.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

namespace {

// Connections accepted in one turn of the event loop: enough that a flood of others' connections
// is taken and closed about as fast as the process can, few enough (a few milliseconds' work)
// that it leaves room for the timers, the runners' replies and the reaping of ended runners.
constexpr int kAcceptsPerTurn = 256;
// A runner sends its reply as soon as it is connected: a connection that has sent nothing for
// this long is not a runner's.
constexpr int kIdleMilliseconds = 5000;
// After an accept error (no descriptor left, say) accepting resumes after this pause.
constexpr int kAcceptPauseMilliseconds = 250;
// Any local user can make connections: lines about their closing come this far apart at least.
constexpr int kClosedSummaryMilliseconds = 1000;

void Trace(const std::string& text) {
    WriteDebugLog(text, -1, IndentNone);
}

std::string ConnectionName(int port) {
    return "Reply connection from port " + std::to_string(port);
}

} // namespace

ReplyListener::ReplyListener(RunnerOf runnerOf, OnReply onReply, QObject* parent)
    : QObject(parent), mRunnerOf(std::move(runnerOf)), mOnReply(std::move(onReply)),
      mClosedSummary(new QTimer(this)) {
    mClosedSummary->setSingleShot(true);
    mClosedSummary->setInterval(kClosedSummaryMilliseconds);
    connect(mClosedSummary, &QTimer::timeout, this, [this] {
        if (TraceClosedSince())
            mClosedSummary->start();
    });
}

ReplyListener::~ReplyListener() {
    Close();
}

bool ReplyListener::Listen(int firstPort) {
    Close();
    for (int port = firstPort; port <= 65535; ++port) {
        mListener = platform::ListenOnLoopbackPort(static_cast<std::uint16_t>(port));
        if (mListener >= 0) {
            mPort = port;
            mListening = std::make_unique<QSocketNotifier>(mListener, QSocketNotifier::Read);
            connect(mListening.get(), &QSocketNotifier::activated, this,
                    &ReplyListener::AcceptWaiting);
            return true;
        }
    }
    return false;
}

void ReplyListener::Close() {
    while (!mConnections.empty())
        Drop(mConnections.front().get(), nullptr);
    mListening.reset();
    mClosedSummary->stop();
    TraceClosedSince();
    if (mListener >= 0)
        platform::CloseSocket(mListener);
    mListener = -1;
    mPort = 0;
}

void ReplyListener::AcceptWaiting() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        int port = 0;
        int fd = platform::AcceptConnection(mListener, port);
        if (fd >= 0) {
            Take(fd, port);
            continue;
        }
        if (fd == platform::kAcceptFailed)
            PauseAccepting();
        return;
    }
}

// Accepting stops when it fails (the process has no descriptor left, say) and resumes after a
// short pause, so that no later reply is lost and nothing spins meanwhile.
void ReplyListener::PauseAccepting() {
    mListening->setEnabled(false);
    QTimer::singleShot(kAcceptPauseMilliseconds, this, [this] {
        if (mListening)
            mListening->setEnabled(true);
    });
}

// The sender is looked up once, before anything is read: another user's connection is closed
// at once, unread.
void ReplyListener::Take(int fd, int port) {
    std::optional<platform::SenderSocket> sender = mLookup.SenderOf(fd);
    const char* why = !sender            ? "its sender cannot be found"
                      : !sender->OwnUser ? "its sender belongs to another user"
                                         : nullptr;
    if (why) {
        platform::CloseSocket(fd);
        TraceClosed(port, std::string("closed unread: ") + why);
        return;
    }
    MakeRoom();
    auto* readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    auto* idle = new QTimer(this);
    mConnections.push_back(
        std::make_unique<Connection>(Connection{fd, port, sender->Inode, readable, idle}));
    Connection* connection = mConnections.back().get();
    connect(connection->Readable, &QSocketNotifier::activated, this,
            [this, connection] { Read(connection); });
    connection->Idle->setSingleShot(true);
    connect(connection->Idle, &QTimer::timeout, this,
            [this, connection] { Drop(connection, "nothing arrived for 5 seconds"); });
    connection->Idle->start(kIdleMilliseconds);
}

// Too many connections held: the one idle longest goes. What it has sent meanwhile is read as
// its reply first, so that a burst of replies is never dropped.
void ReplyListener::MakeRoom() {
    if (static_cast<int>(mConnections.size()) < kMaxConnections)
        return;
    Connection* oldest = mConnections.front().get();
    if (Read(oldest))
        Drop(oldest, "too many connections are held");
}

// What one read brings is one whole message; the connection is closed after it, which also
// lets the runner end.
bool ReplyListener::Read(Connection* connection) {
    platform::Arrived arrived = platform::ReadArrived(connection->Fd);
    if (!arrived.Data.empty())
        Handle(arrived.Data, connection);
    else if (arrived.Ended)
        Drop(connection, nullptr);
    return !arrived.Ended && arrived.Data.empty();
}

// The proof: the runner that the reply's test waits for holds the sender's socket. It is made
// before the connection is closed, while the sender still holds its end.
void ReplyListener::Handle(const std::string& message, Connection* connection) {
    std::optional<TesterReply> reply = ParseReplyMessage(message);
    pid_t runner = 0;
    const char* why = nullptr;
    if (!reply)
        why = "what it sent is no reply";
    else if (!mTrustEverySender) {
        runner = mRunnerOf(*reply);
        if (runner == 0)
            why = "no runner of Zelvane waits for its reply";
        else if (!platform::HoldsSocket(runner, connection->Inode))
            why = "its reply does not come from the runner of its test";
    }
    Drop(connection, why);
    if (!why)
        mOnReply(*reply, runner);
}

void ReplyListener::Drop(Connection* connection, const char* why) {
    if (why)
        TraceClosed(connection->Port, std::string("closed: ") + why);
    connection->Readable->setEnabled(false);
    connection->Readable->deleteLater();
    connection->Idle->stop();
    connection->Idle->deleteLater();
    platform::CloseSocket(connection->Fd);
    mConnections.erase(Find(connection));
}

void ReplyListener::TraceClosed(int port, const std::string& how) {
    if (mClosedSummary->isActive()) {
        ++mClosedSince[how];
        return;
    }
    Trace(ConnectionName(port) + " " + how);
    mClosedSummary->start();
}

// "Reply connections since the last line: closed unread: its sender belongs to another user
// (count: 1981); closed: nothing arrived for 5 seconds (count: 2)"
bool ReplyListener::TraceClosedSince() {
    if (mClosedSince.empty())
        return false;
    std::string line = "Reply connections since the last line: ";
    for (const auto& [how, count] : mClosedSince)
        line += how + " (count: " + std::to_string(count) + "); ";
    Trace(line.substr(0, line.size() - 2));
    mClosedSince.clear();
    return true;
}

ReplyListener::Connections::iterator ReplyListener::Find(const Connection* connection) {
    return std::find_if(mConnections.begin(), mConnections.end(),
                        [connection](const auto& held) { return held.get() == connection; });
}
