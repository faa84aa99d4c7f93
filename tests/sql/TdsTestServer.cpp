/*
 * Serves just enough TDS on a loopback port for the login tests, and answers SQL Browser instance
 * requests over UDP. The TdsTestServer constructor binds a listening socket and starts AcceptLoop,
 * which counts each connection and starts a Serve thread for it. Serve reads whole messages and,
 * depending on the manner, answers them through Answer, stays silent, or after a prelogin trickles
 * a reply that never ends. Counters, the open connection list, the serving threads and the
 * recorded logins are guarded by mutex_, and changes wake the Wait methods through changed_. Each
 * network loop polls with a short timeout and rechecks stopping_, which lets the destructors join
 * their threads.
 */
#include "TdsTestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Packet types.
const unsigned char kSqlBatch = 0x01;
const unsigned char kReply = 0x04;
const unsigned char kLogin7 = 0x10;
const unsigned char kPrelogin = 0x12;

// Tokens.
const unsigned char kErrorToken = 0xAA;
const unsigned char kLoginAckToken = 0xAD;
const unsigned char kDoneToken = 0xFD;

const std::uint16_t kDoneError = 0x0002;

// Writes the low 16 bits little-endian, so 0x1234 becomes 0x34, 0x12; PutLe32 writes the low half,
// then the high half.
void PutLe16(Bytes& out, std::uint32_t value) {
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}
void PutLe32(Bytes& out, std::uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}
// There are no bounds checks here; callers must keep at + 1 (at + 3 for Le32) inside the buffer.
std::uint32_t Le16(const Bytes& in, size_t at) {
    return in[at] | in[at + 1] << 8;
}
std::uint32_t Le32(const Bytes& in, size_t at) {
    return Le16(in, at) | Le16(in, at + 2) << 16;
}

// UTF-8 to UTF-16LE code units (the tests use the Basic Multilingual Plane).
Bytes Ucs2(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = text[i++];
        // The lead byte gives the number of continuation bytes, and the mask keeps its payload
        // bits. For 'ä' (0xC3 0xA4), more is 1, the mask 0x1F leaves 0x03, and 0x03 << 6 | 0x24
        // gives 0xE4.
        int more = lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        std::uint32_t code = lead & (more == 0 ? 0x7F : 0x3F >> more);
        for (; more > 0 && i < text.size(); --more)
            code = code << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
        PutLe16(out, code);
    }
    return out;
}

// Inverse of Ucs2 for code units: one byte below 0x80, two below 0x800, otherwise three; 0xE4
// becomes 0xC3 0xA4.
std::string Utf8(const Bytes& in, size_t at, size_t characters) {
    std::string text;
    for (size_t i = 0; i < characters; ++i) {
        std::uint32_t code = Le16(in, at + 2 * i);
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// Writes a one-byte count of UTF-16 units followed by the units, so the count holds at most 255.
void PutBVarchar(Bytes& out, const std::string& text) {
    Bytes chars = Ucs2(text);
    out.push_back(static_cast<unsigned char>(chars.size() / 2));
    out.insert(out.end(), chars.begin(), chars.end());
}

// A LOGIN7 string: offset and length in characters at the given place of the fixed part.
std::string LoginString(const Bytes& login, size_t place, bool password = false) {
    size_t offset = Le16(login, place);
    size_t characters = Le16(login, place + 2);
    // A field that points past the end of the message reads as an empty string instead of
    // overrunning the buffer.
    if (offset + 2 * characters > login.size())
        return "";
    Bytes raw(login.begin() + offset, login.begin() + offset + 2 * characters);
    if (password) {
        // Each byte was nibble-swapped, then XORed with 0xA5.
        for (auto& b : raw) {
            // Undoes the scrambling in reverse order, XOR first and then the swap: 'a' (0x61)
            // arrives as 0xB3, 0xB3 ^ 0xA5 is 0x16, and swapping gives 0x61.
            b ^= 0xA5;
            b = static_cast<unsigned char>(b << 4 | b >> 4);
        }
    }
    return Utf8(raw, 0, characters);
}

// Reads exactly size bytes. Polling in 100 ms steps lets a stopping server give up while the peer
// sends nothing; end of stream or a read error also returns false.
bool ReadAll(int fd, unsigned char* data, size_t size, const std::atomic<bool>& stopping) {
    size_t done = 0;
    while (done < size) {
        pollfd ready{fd, POLLIN, 0};
        int n = poll(&ready, 1, 100);
        if (stopping)
            return false;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            continue;
        ssize_t got = read(fd, data + done, size - done);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Reads one message (one or more packets up to the end-of-message flag).
bool ReadMessage(int fd, unsigned char& type, Bytes& message, const std::atomic<bool>& stopping) {
    message.clear();
    for (;;) {
        unsigned char header[8];
        if (!ReadAll(fd, header, sizeof header, stopping))
            return false;
        // Bytes 2 and 3 hold the packet length big-endian, header included; a length under 8 is
        // refused so that length - 8 cannot wrap around.
        size_t length = header[2] << 8 | header[3];
        if (length < 8)
            return false;
        size_t at = message.size();
        message.resize(at + length - 8);
        if (!ReadAll(fd, message.data() + at, length - 8, stopping))
            return false;
        // The type of the last packet is reported; bit 0x01 of the status byte ends the message,
        // otherwise the next packet's payload is appended.
        type = header[0];
        if (header[1] & 0x01)
            return true;
    }
}

// Wraps the payload in one reply packet with the end-of-message bit and packet id 1. It succeeds
// only if the whole packet goes out in one send, and MSG_NOSIGNAL turns a closed peer into a
// failed send instead of SIGPIPE.
bool SendMessage(int fd, const Bytes& payload) {
    Bytes packet{kReply, 0x01, 0, 0, 0, 0, 1, 0};
    size_t length = payload.size() + 8;
    packet[2] = static_cast<unsigned char>(length >> 8);
    packet[3] = static_cast<unsigned char>(length & 0xFF);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

Bytes PreloginAnswer() {
    // VERSION (6 bytes) and ENCRYPTION (1 byte: not supported), then the terminator.
    return {0x00, 0, 11, 0, 6, 0x01, 0, 17, 0, 1, 0xFF, 15, 0, 0x07, 0xD0, 0, 0, 0x02};
}

bool IsTds72OrLater(std::uint32_t version) {
    return (version >> 24) >= 0x72;
}

// Writes a status, a zero current command and a zero row count that is four bytes long, or eight
// when the client's version passes IsTds72OrLater (0x74000004 does, since 0x74 >= 0x72).
void PutDone(Bytes& out, std::uint16_t status, std::uint32_t version) {
    out.push_back(kDoneToken);
    PutLe16(out, status);
    PutLe16(out, 0);
    PutLe32(out, 0);
    if (IsTds72OrLater(version))
        PutLe32(out, 0);
}

// Echoes the client's version, high byte first, after the interface byte, then the program name
// and its version; a DONE with status 0 follows.
Bytes LoginAck(std::uint32_t version) {
    Bytes body{0x01, static_cast<unsigned char>(version >> 24),
               static_cast<unsigned char>(version >> 16), static_cast<unsigned char>(version >> 8),
               static_cast<unsigned char>(version)};
    PutBVarchar(body, "Microsoft SQL Server");
    body.insert(body.end(), {15, 0, 0x07, 0xD0});
    Bytes out{kLoginAckToken};
    PutLe16(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    PutDone(out, 0, version);
    return out;
}

// Writes the number, state, class, the message as a two-byte character count plus UTF-16 text, the
// server and procedure names, and a line number whose width depends on the version. A DONE with
// kDoneError follows.
Bytes LoginError(std::uint32_t number, const std::string& text, std::uint32_t version) {
    Bytes body;
    PutLe32(body, number);
    body.push_back(1);  // state
    body.push_back(14); // class
    Bytes chars = Ucs2(text);
    PutLe16(body, static_cast<std::uint32_t>(chars.size() / 2));
    body.insert(body.end(), chars.begin(), chars.end());
    PutBVarchar(body, "TDSTEST");
    PutBVarchar(body, "");
    if (IsTds72OrLater(version))
        PutLe32(body, 1);
    else
        PutLe16(body, 1);
    Bytes out{kErrorToken};
    PutLe16(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    PutDone(out, kDoneError, version);
    return out;
}

// A socket that the kernel's socket table shows as the owner's.
int SocketOf(uid_t owner, int family, int type) {
    // setfsuid returns the previous filesystem uid, which is restored right after socket(), so
    // only this socket is created as the owner.
    auto before = static_cast<uid_t>(setfsuid(owner));
    int fd = socket(family, type | SOCK_CLOEXEC, 0);
    setfsuid(before);
    return fd;
}

// The loopback address of the family with the port.
sockaddr_storage LoopbackAt(int family, int port) {
    sockaddr_storage address{};
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
    }
    return address;
}

socklen_t SizeOf(int family) {
    return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// A bound socket of the owner's (listening, for a stream socket) and its port; -1 when it cannot
// be had.
int BoundSocket(const TdsListen& where, int type, int& port) {
    int fd = SocketOf(where.owner, where.family, type);
    sockaddr_storage address = LoopbackAt(where.family, where.port);
    socklen_t size = SizeOf(where.family);
    int on = 1;
    // Keeps an IPv6 socket to IPv6 only, so binding it does not also claim the IPv4 port.
    if (fd >= 0 && where.family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // Any failing step closes the socket and returns -1 with port untouched; getsockname reads
    // back the port the kernel picked when where.port is 0.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (type == SOCK_STREAM && listen(fd, 16) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(where.family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(address).sin_port);
    return fd;
}

} // namespace

TdsTestServer::TdsTestServer(std::string user, std::string password, std::string database,
                             Manner manner, TdsListen listen)
    : user_(std::move(user)), password_(std::move(password)), database_(std::move(database)),
      manner_(manner) {
    listener_ = BoundSocket(listen, SOCK_STREAM, port_);
    // When binding fails, no accept thread starts and listener_ stays negative.
    if (listener_ < 0)
        return;
    acceptor_ = std::thread(&TdsTestServer::AcceptLoop, this);
}

// The accept thread is joined first, so serving_ stops growing before it is walked; the listener
// is closed only once no thread can still poll it.
TdsTestServer::~TdsTestServer() {
    stopping_ = true;
    if (acceptor_.joinable())
        acceptor_.join();
    // Connection threads see stopping_ within 100 ms and end.
    for (std::thread& thread : serving_)
        thread.join();
    if (listener_ >= 0)
        close(listener_);
}

std::vector<TdsTestServer::Login> TdsTestServer::Logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

// Record, AcceptLoop and Serve notify changed_. The predicate is checked under mutex_, so a change
// made before the wait is not missed; a time-out returns false.
bool TdsTestServer::WaitForLogins(size_t count, int timeoutSeconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(timeoutSeconds),
                             [&] { return logins_.size() >= count; });
}

size_t TdsTestServer::Connections() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

bool TdsTestServer::WaitForConnections(size_t count, int timeoutSeconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(timeoutSeconds),
                             [&] { return accepted_ >= count; });
}

size_t TdsTestServer::MostOpenAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostOpen_;
}

// Waits until every accepted connection is counted closed, then moves the threads out of serving_
// under the lock and joins them outside it. This way the destructor does not join them again, and
// thread counts taken afterwards exclude them.
bool TdsTestServer::WaitUntilAllClosed(int timeoutSeconds) {
    std::vector<std::thread> ended;
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(timeoutSeconds),
                               [&] { return closed_ == accepted_; }))
            return false;
        ended.swap(serving_);
    }
    for (std::thread& thread : ended)
        thread.join(); // each has counted its connection closed and is ending
    return true;
}

// Counts the connections in open_ whose client has not hung up: with only POLLRDHUP asked and a
// zero timeout, poll returns 0 while the peer keeps its end open. open_ is read without locking,
// so callers must hold mutex_.
size_t TdsTestServer::OpenOnClientsSide() const {
    return static_cast<size_t>(std::count_if(open_.begin(), open_.end(), [](int connection) {
        pollfd closing{connection, POLLRDHUP, 0};
        return poll(&closing, 1, 0) == 0;
    }));
}

void TdsTestServer::Record(const Login& login) {
    std::lock_guard lock(mutex_);
    logins_.push_back(login);
    changed_.notify_all();
}

// Polls 100 ms at a time so stopping_ is seen. Each accepted connection is counted, listed as
// open, measured for the peak and given a Serve thread, all under mutex_, so waiters see these
// changes together.
void TdsTestServer::AcceptLoop() {
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard lock(mutex_);
        ++accepted_;
        open_.push_back(connection);
        // Only connections still open on the client's side count, so one the client dropped but
        // Serve has not yet closed does not raise the peak.
        mostOpen_ = std::max(mostOpen_, OpenOnClientsSide());
        serving_.emplace_back(&TdsTestServer::Serve, this, connection);
        changed_.notify_all();
    }
}

void TdsTestServer::Serve(int connection) {
    unsigned char type = 0;
    Bytes message;
    // The loop ends when the client closes, when stopping_ is set or when Answer fails; Silent
    // reads without replying. Trickling leaves after its first message, whose type then tells
    // whether it was a prelogin.
    while (ReadMessage(connection, type, message, stopping_) && manner_ != Trickling &&
           (manner_ == Silent || Answer(connection, type, message))) {
    }
    if (manner_ == Trickling && type == kPrelogin)
        Trickle(connection);
    // Removal from open_, close and the closed_ count happen under one lock, so WaitUntilAllClosed
    // never sees closed_ equal to accepted_ while the descriptor is still open.
    std::lock_guard lock(mutex_);
    std::erase(open_, connection);
    close(connection);
    ++closed_;
    changed_.notify_all();
}

// A reply packet, not the last, that announces 65,535 bytes, and one byte of it every 200 ms
// until the client closes the connection.
void TdsTestServer::Trickle(int connection) {
    // Status 0x00 leaves the end-of-message bit clear, and bytes 2 and 3 announce 0xFFFF bytes, so
    // the client keeps waiting for more.
    const unsigned char header[] = {kReply, 0x00, 0xFF, 0xFF, 0, 0, 1, 0};
    if (send(connection, header, sizeof header, MSG_NOSIGNAL) != sizeof header)
        return;
    // At one byte per 200 ms, the 65,527 remaining bytes would take about 3.6 hours, so in
    // practice the loop ends when the client closes or stopping_ is set.
    for (size_t sent = 0; sent < 0xFFFF - sizeof header && !stopping_; ++sent) {
        pollfd closing{connection, POLLIN | POLLRDHUP, 0};
        if (poll(&closing, 1, 200) != 0)
            return; // the client closed the connection or sent something it should not
        const unsigned char byte = 0;
        if (send(connection, &byte, 1, MSG_NOSIGNAL) != 1)
            return;
    }
}

bool TdsTestServer::Answer(int connection, unsigned char type, const Bytes& message) {
    if (type == kPrelogin)
        return SendMessage(connection, PreloginAnswer());
    if (type == kSqlBatch)
        return SendMessage(connection, [] {
            Bytes done;
            PutDone(done, 0, 0x74000004);
            return done;
        }());
    // Any other type, or a LOGIN7 shorter than 94 bytes, ends the connection before any field is
    // read.
    if (type != kLogin7 || message.size() < 94)
        return false;
    // Reads the TDS version at byte 4 of the fixed part, and the offset/length pairs at 40 (user),
    // 44 (password), 48 (application) and 68 (database).
    std::uint32_t version = Le32(message, 4);
    Login login;
    login.user = LoginString(message, 40);
    login.password = LoginString(message, 44, true);
    login.database = LoginString(message, 68);
    login.application = LoginString(message, 48);
    // An empty database on either side matches anything; otherwise the names compare
    // case-insensitively, so 'stock' logs in to a server expecting 'Stock'.
    bool databaseOk = database_.empty() || login.database.empty() ||
                      strcasecmp(login.database.c_str(), database_.c_str()) == 0;
    login.accepted = login.user == user_ && login.password == password_ && databaseOk;
    login.time = std::chrono::steady_clock::now();
    // Refused logins are recorded before the reply too, so Logins() lists every LOGIN7 that
    // arrived.
    Record(login);
    if (login.accepted)
        return SendMessage(connection, LoginAck(version));
    // A wrong database gets 4060 and its own message even with the right credentials, and any
    // other refusal gets 18456 naming the user; returning false then closes the connection.
    std::string text = databaseOk ? "Login failed for user '" + login.user + "'."
                                  : "Cannot open database \"" + login.database +
                                        "\" requested by the login. The login failed.";
    SendMessage(connection, LoginError(databaseOk ? 18456 : 4060, text, version));
    return false;
}

SqlBrowserStub::SqlBrowserStub(std::string instance, int tcpPort, uid_t owner, Answering answering)
    : instance_(std::move(instance)), tcpPort_(tcpPort) {
    int port = 0;
    // With FromItsPort, the UDP 1434 socket belongs to owner and also sends the answers. Otherwise
    // it is created under filesystem uid 0, and answers leave from a second socket on a
    // kernel-chosen port owned by owner.
    socket_ = BoundSocket({AF_INET, 1434, answering == FromItsPort ? owner : 0}, SOCK_DGRAM, port);
    answering_ =
        answering == FromItsPort ? socket_ : BoundSocket({AF_INET, 0, owner}, SOCK_DGRAM, port);
    // The thread starts only when both sockets were bound.
    if (socket_ >= 0 && answering_ >= 0)
        thread_ = std::thread(&SqlBrowserStub::Loop, this);
}

SqlBrowserStub::~SqlBrowserStub() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    // answering_ may be the same descriptor as socket_, so it is closed on its own only when it is
    // distinct.
    if (answering_ >= 0 && answering_ != socket_)
        close(answering_);
    if (socket_ >= 0)
        close(socket_);
}

void SqlBrowserStub::Loop() {
    while (!stopping_) {
        pollfd ready{socket_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char request[512];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        // At most 511 bytes are read, leaving room for the terminator added below, which lets
        // strcasecmp treat the name as a C string.
        ssize_t n = recvfrom(socket_, request, sizeof request - 1, 0,
                             reinterpret_cast<sockaddr*>(&from), &size);
        // CLNT_UCAST_INST: 0x04 and the instance name.
        if (n < 2 || request[0] != 0x04)
            continue;
        request[n] = 0;
        // The comparison is case-insensitive, so a request for 'zelvanetest' finds an instance
        // registered as 'ZELVANETEST'.
        if (strcasecmp(request + 1, instance_.c_str()) != 0)
            continue;
        std::string text = "ServerName;TDSTEST;InstanceName;" + instance_ +
                           ";IsClustered;No;Version;15.0.2000.5;tcp;" + std::to_string(tcpPort_) +
                           ";;";
        // The reply is 0x05, a little-endian length, then the semicolon-separated text whose tcp
        // entry carries the server's port; it goes from answering_ to the requester's address.
        Bytes answer{0x05};
        PutLe16(answer, static_cast<std::uint32_t>(text.size()));
        answer.insert(answer.end(), text.begin(), text.end());
        sendto(answering_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
               size);
    }
}
