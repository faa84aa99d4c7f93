// The reply listener: runners report their success on a TCP connection to 127.0.0.1. A reply
// counts only when the kernel shows that the runner of its own test sent it: a connection whose
// sender's socket belongs to another user is closed unread at once, and a reply is handed on
// only when the runner that its test waits for holds the sender's socket. A runner keeps its end
// open until the listener has read its reply and closed the connection, so the proof never
// races with the runner's end. Nothing here blocks, and a flood of connections neither starves
// the program's timers, nor holds more than a few dozen descriptors, nor fills the debug trace:
// the trace names the first connection closed, then says at most once a second how many were
// closed since, and why.
#pragma once

#include "platform/SenderSocket.h"
#include "shared/ReplyMessage.h"

#include <QObject>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

class ReplyListener : public QObject {
    Q_OBJECT
public:
    // The runner that a reply must come from: the id of the runner process that the reply's test
    // waits for, 0 when no runner waits for it.
    using RunnerOf = std::function<pid_t(const TesterReply&)>;
    // A reply and the runner that was proven to send it (0 when every sender is trusted). Called
    // once the connection has been closed.
    using OnReply = std::function<void(const TesterReply&, pid_t runner)>;

    // Connections held at once: a new one beyond them ends the one idle longest.
    static constexpr int kMaxConnections = 32;

    ReplyListener(RunnerOf runnerOf, OnReply onReply, QObject* parent = nullptr);
    ~ReplyListener() override;

    // Listens on the first free port from firstPort up to 65535; false when none is free.
    bool Listen(int firstPort);
    // The port listened on; 0 while not listening.
    int Port() const { return mPort; }
    // Closes every connection and stops listening.
    void Close();
    int ConnectionCount() const { return static_cast<int>(mConnections.size()); }

    // Hands on every reply of this user's processes, whoever sends it: for the window's own
    // tests, which send the replies themselves.
    void TrustEverySender() { mTrustEverySender = true; }

private:
    // The notifier and the timer go with deleteLater, since a connection may be dropped from
    // within their own signals.
    struct Connection {
        int Fd = -1;
        int Port = 0;            // the sender's port, which the trace names
        unsigned long Inode = 0; // the sender's socket
        QSocketNotifier* Readable = nullptr;
        QTimer* Idle = nullptr;
    };
    using Connections = std::list<std::unique_ptr<Connection>>;

    void AcceptWaiting();
    void PauseAccepting();
    void Take(int fd, int port);
    void MakeRoom();
    // False when the connection has been closed.
    bool Read(Connection* connection);
    void Handle(const std::string& message, Connection* connection);
    void Drop(Connection* connection, const char* why);
    // Traces the closing of a connection: at once when no line has said one within the last
    // second, else in the next summary.
    void TraceClosed(int port, const std::string& how);
    // Says how many connections were closed since the last line, and how; false when none was.
    bool TraceClosedSince();
    Connections::iterator Find(const Connection* connection);

    RunnerOf mRunnerOf;
    OnReply mOnReply;
    platform::SenderLookup mLookup;
    int mListener = -1;
    int mPort = 0;
    std::unique_ptr<QSocketNotifier> mListening;
    // Runs for a second after each line about closed connections.
    QTimer* mClosedSummary = nullptr;
    // How connections were closed since the last line, with their numbers.
    std::map<std::string, int> mClosedSince;
    // The connections held, the one idle longest first.
    Connections mConnections;
    bool mTrustEverySender = false;
};
