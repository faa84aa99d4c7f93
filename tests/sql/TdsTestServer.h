// A small TDS server for the tests, bound to 127.0.0.1 (or ::1) on a free port (or one given), its
// listening socket held by a user of the test's choice. It answers PRELOGIN
// (encryption not supported), LOGIN7 with a login acknowledgement when the user, password and
// database match its account and with a login-failed error otherwise, and any SQL batch with
// DONE. A silent server accepts connections and never answers; a trickling one answers PRELOGIN
// with a packet that announces 65,535 bytes and then sends one byte every 200 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <thread>
#include <vector>

// Where a test server listens, and the user that holds its socket (as the kernel's socket table
// shows it; a test run as root makes the socket under that user's file-system id).
struct TdsListen {
    int family = AF_INET; // 127.0.0.1, or ::1 for AF_INET6
    int port = 0;         // 0 for one that the system picks
    uid_t owner = 0;
};

class TdsTestServer {
public:
    enum Manner { Answering, Silent, Trickling };

    // The one account that logs in; database "" accepts any database.
    TdsTestServer(std::string user, std::string password, std::string database = "",
                  Manner manner = Answering, TdsListen listen = {});
    ~TdsTestServer();
    TdsTestServer(const TdsTestServer&) = delete;
    TdsTestServer& operator=(const TdsTestServer&) = delete;

    int Port() const { return port_; }

    struct Login {
        std::string user;
        std::string password;
        std::string database;
        std::string application;
        bool accepted = false;
        std::chrono::steady_clock::time_point time;
    };
    std::vector<Login> Logins() const;
    // Waits up to timeoutSeconds until at least count logins have arrived.
    bool WaitForLogins(size_t count, int timeoutSeconds) const;
    // Connections accepted so far, and whether at least count have been within timeoutSeconds.
    size_t Connections() const;
    bool WaitForConnections(size_t count, int timeoutSeconds) const;
    // The most connections that were open on their clients' side at the same time (counted at
    // each accept, from what the kernel knows: a client that has closed its end no longer counts,
    // however late the server gets to it).
    size_t MostOpenAtOnce() const;
    // Whether every connection has been closed by its client within timeoutSeconds; the
    // threads that served them have ended when it answers true.
    bool WaitUntilAllClosed(int timeoutSeconds);

private:
    void AcceptLoop();
    void Serve(int connection);
    bool Answer(int connection, unsigned char type, const std::vector<unsigned char>& message);
    void Trickle(int connection);
    void Record(const Login& login);
    size_t OpenOnClientsSide() const;

    std::string user_;
    std::string password_;
    std::string database_;
    Manner manner_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Login> logins_;
    std::vector<std::thread> serving_; // one thread a connection
    std::vector<int> open_;            // the connections not yet closed
    size_t accepted_ = 0;
    size_t closed_ = 0;
    size_t mostOpen_ = 0;
};

// A stand-in for the SQL Server Browser on UDP 127.0.0.1:1434 that names the TCP port of one
// instance. Available() is false when the port is taken (tests then skip). Its answers go out
// from a socket of the owner: its own on port 1434, or, when it answers from elsewhere, another
// one on a port that the system picks (its socket on 1434 then stays root's).
class SqlBrowserStub {
public:
    enum Answering { FromItsPort, FromElsewhere };
    SqlBrowserStub(std::string instance, int tcpPort, uid_t owner = 0,
                   Answering answering = FromItsPort);
    ~SqlBrowserStub();
    SqlBrowserStub(const SqlBrowserStub&) = delete;
    SqlBrowserStub& operator=(const SqlBrowserStub&) = delete;

    bool Available() const { return socket_ >= 0 && answering_ >= 0; }

private:
    void Loop();

    std::string instance_;
    int tcpPort_;
    int socket_ = -1;
    int answering_ = -1; // the socket the answers go out from
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
