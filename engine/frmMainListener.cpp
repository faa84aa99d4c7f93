// The reply listener: runners report their success on a TCP connection to 127.0.0.1.
#include "engine/frmMain.h"
#include "shared/EventLog.h"
#include "shared/ReplyMessage.h"
#include "shared/modZelvane.h"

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
    QMetaObject::invokeMethod(
        this, [this, s] { ProcessReply(s); }, Qt::QueuedConnection);
}

void frmMain::ProcessReply(const QByteArray& s) {
    if (mUnloaded)
        return;
    std::optional<TesterReply> reply =
        ParseReplyMessage(std::string_view(s.constData(), static_cast<size_t>(s.size())));
    if (!reply)
        return;
    bool primary = reply->IsPrimary;
    for (TestRecord& test : mTests) {
        if (test.IsPrimary == primary && test.TestType == reply->TestType) {
            test.Finished = true;
            test.Failed = false;
            WriteToLogFile(std::string("Test Success: ") + (primary ? "Primary" : "Alternate") +
                           " " + TestTypeName(test.TestType));
            RefreshLists();
            break;
        }
    }
    bool all = SequenceComplete(primary);
    if (primary) {
        mPrimaryComplete = all;
        if (all) {
            WriteToLogFile("All Primary Tests Complete");
            tmrStartAlternateAction.stop();
            TriggerActionSequence(true);
        }
    } else {
        mAlternateComplete = all;
        if (all && !mPrimaryComplete) {
            StartAlternateCountdown();
            WriteToLogFile("All Alternate Tests Complete.  Alternate Sequence Start in " +
                           std::to_string(mSettings->AlternateSequenceDelay()) + " seconds");
        }
    }
}

bool frmMain::SequenceComplete(bool primary) const {
    for (const TestRecord& test : mTests)
        if (test.IsPrimary == primary && test.Enabled && (!test.Finished || test.Failed))
            return false;
    return true;
}
