// The reply listener: runners report their success on a TCP connection to 127.0.0.1.
#include "engine/frmMain.h"
#include "shared/EventLog.h"
#include "shared/ReplyMessage.h"
#include "shared/modZelvane.h"

#include <QTcpServer>
#include <QTcpSocket>

bool frmMain::OpenListenPort() {
    sckReply->close();
    for (mReplyPort = kFirstReplyPort; mReplyPort <= 65535; ++mReplyPort)
        if (sckReply->listen(QHostAddress::LocalHost, static_cast<quint16>(mReplyPort)))
            return true;
    return false;
}

// Each connection gets a socket of its own, which is released as soon as its runner has
// closed the connection.
void frmMain::sckReply_ConnectionRequest() {
    while (QTcpSocket* socket = sckReply->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { sckReply_DataArrival(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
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
