// The reply listener: runners report their success on a TCP connection to 127.0.0.1.
#include "engine/frmMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/Processes.h"
#include "shared/DebugTrace.h"
#include "shared/ReplyMessage.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A runner sends 11 bytes and closes its connection at once: a few dozen connections held at
// once are plenty, and one that has sent nothing for a few seconds is not a runner's. So no
// local process can hold the listener's descriptors.
constexpr qsizetype kMaxReplyConnections = 32;
constexpr int kReplyIdleMilliseconds = 5000;
// After an accept error (no descriptor left, say) accepting resumes after this pause.
constexpr int kAcceptPauseMilliseconds = 250;
// A reply whose sender has closed its end counts once the test's runner has ended, which a
// runner does at once after its reply: it is looked at every 10 ms for up to five seconds (a
// machine under heavy load may be slow to end it).
constexpr int kRunnerEndChecks = 500;
constexpr int kRunnerEndPauseMilliseconds = 10;
// The runner holding the sender's end of a connection, as the connection's property.
const char* const kSenderProperty = "runner";

} // namespace

bool frmMain::OpenListenPort() {
    sckReply->close();
    for (mReplyPort = kFirstReplyPort; mReplyPort <= 65535; ++mReplyPort)
        if (sckReply->listen(QHostAddress::LocalHost, static_cast<quint16>(mReplyPort)))
            return true;
    return false;
}

// Accepting stops when it fails (the process has no descriptor left, say); it resumes after a
// short pause, so that no later reply is lost and nothing spins meanwhile.
void frmMain::sckReply_AcceptError() {
    QTimer::singleShot(kAcceptPauseMilliseconds, sckReply, [this] { sckReply->resumeAccepting(); });
}

// Each connection gets a socket of its own, which is released as soon as its runner has
// closed the connection, when it has sent nothing for a while, or when it has been idle
// longest of too many.
void frmMain::sckReply_ConnectionRequest() {
    while (QTcpSocket* socket = sckReply->nextPendingConnection()) {
        if (!IsFromRunner(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        MakeRoomForConnection();
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->start(kReplyIdleMilliseconds);
        connect(idle, &QTimer::timeout, this, [this, socket] { DropReplyConnection(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, idle] {
            idle->start();
            mReplyConnections.removeOne(socket);
            mReplyConnections.append(socket);
            sckReply_DataArrival(socket);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this,
                [this, socket] { mReplyConnections.removeOne(socket); });
        mReplyConnections.append(socket);
    }
}

// The kernel's socket tables tell who holds the sender's end: a connection whose sender's end is
// held open by anyone but a runner of this window is not a runner's, and is closed unread. One
// whose end is closed already is looked at again with its reply (ProcessReply).
bool frmMain::IsFromRunner(QTcpSocket* socket) {
    if (!mCheckSenders)
        return true;
    std::vector<pid_t> runners;
    for (const TestRecord& test : mEngine.Tables().Tests)
        if (platform::IsOwnChild(test.ProcessId))
            runners.push_back(test.ProcessId);
    platform::LoopbackPeer peer =
        platform::FindLoopbackPeer(socket->peerPort(), socket->localPort(), runners);
    if (peer.Open && peer.Holder == 0) {
        WriteDebugLog("Reply connection from port " + std::to_string(socket->peerPort()) +
                          " closed unread: its sender is not a runner of Zelvane",
                      -1, IndentNone);
        return false;
    }
    socket->setProperty(kSenderProperty, static_cast<int>(peer.Holder));
    return true;
}

// Drops the connection idle longest when too many are held. One that has something left to
// read is read now instead (its readyRead runs at once), so that a burst of replies is never
// dropped.
void frmMain::MakeRoomForConnection() {
    for (QTcpSocket* socket : QList(mReplyConnections)) {
        if (mReplyConnections.size() < kMaxReplyConnections)
            return;
        if (!socket->waitForReadyRead(0)) {
            DropReplyConnection(socket);
            return;
        }
    }
}

void frmMain::DropReplyConnection(QTcpSocket* socket) {
    mReplyConnections.removeOne(socket);
    socket->abort();
    socket->deleteLater();
}

// The data of one receive event is one whole message. It is handled once the socket's own
// event has returned, so that starting the actions (which may wait for programs to end) never
// runs inside a socket that may be released meanwhile.
void frmMain::sckReply_DataArrival(QTcpSocket* socket) {
    QByteArray s = socket->readAll();
    if (s.isEmpty())
        return;
    auto sender = static_cast<pid_t>(socket->property(kSenderProperty).toInt());
    QMetaObject::invokeMethod(
        this, [this, s, sender] { ProcessReply(s, sender); }, Qt::QueuedConnection);
}

// A reply counts when it comes from the runner of its own test. A runner closes its end right
// after its reply and ends: when the sender's end was closed already, the reply counts once the
// test's runner has ended, which is looked at for a short while.
void frmMain::ProcessReply(const QByteArray& s, pid_t sender, int attempt) {
    if (mUnloaded)
        return;
    std::optional<TesterReply> reply =
        ParseReplyMessage(std::string_view(s.constData(), static_cast<size_t>(s.size())));
    if (!reply)
        return;
    std::optional<int> slot = mEngine.SlotOf(*reply);
    pid_t runner = slot ? mEngine.Tables().Tests[*slot].ProcessId : 0;
    if (mCheckSenders && (runner == 0 || (sender != 0 && sender != runner))) {
        WriteDebugLog("Reply ignored: it does not come from the runner of its test", -1,
                      IndentNone);
        return;
    }
    if (mCheckSenders && sender == 0 && platform::ProcessExists(runner)) {
        if (attempt < kRunnerEndChecks)
            QTimer::singleShot(kRunnerEndPauseMilliseconds, this,
                               [this, s, attempt] { ProcessReply(s, 0, attempt + 1); });
        else
            WriteDebugLog("Reply ignored: the runner of its test has not ended", -1, IndentNone);
        return;
    }
    Apply(mEngine.ReplyArrived(*reply, mSettings->AlternateSequenceDelay(),
                               SequenceEngine::Clock::now()));
}
