#include "platform/FreeTds.h"

#include "platform/LoadedLibrary.h"
#include "platform/SqlServerCheck.h"

#include <sybfront.h>
// sybfront.h must come first.
#include <sybdb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

const char* const kDefaultLibrary = "libsybdb.so.5";
const char* const kLibraryVariable = "ZELVANE_SQL_CLIENT_LIBRARY";

// The entry points of db-lib that a login needs.
struct DbLib {
    decltype(&::dbinit) init = nullptr;
    decltype(&::dberrhandle) errHandle = nullptr;
    decltype(&::dbmsghandle) msgHandle = nullptr;
    decltype(&::dbsetlogintime) setLoginTime = nullptr;
    decltype(&::dblogin) login = nullptr;
    decltype(&::dbsetlname) setLoginName = nullptr;
    decltype(&::dbsetlversion) setLoginVersion = nullptr;
    decltype(&::dbloginfree) loginFree = nullptr;
    decltype(&::tdsdbopen) open = nullptr;
    decltype(&::dbclose) close = nullptr;
};

// The first reason a login failed on this thread (handlers run on the thread that logs in).
thread_local std::string tFirstError;

void NoteError(const char* text) {
    if (tFirstError.empty() && text && *text)
        tFirstError = text;
}

int OnError(DBPROCESS*, int, int, int, char* dbErrorText, char*) {
    NoteError(dbErrorText);
    return INT_CANCEL;
}

int OnMessage(DBPROCESS*, DBINT, int, int severity, char* text, char*, char*, int) {
    // Severities up to 10 are informational ("Changed database context ...").
    if (severity > 10)
        NoteError(text);
    return 0;
}

bool BindAll(void* library, DbLib& lib) {
    return BindFunction(library, "dbinit", lib.init) &&
           BindFunction(library, "dberrhandle", lib.errHandle) &&
           BindFunction(library, "dbmsghandle", lib.msgHandle) &&
           BindFunction(library, "dbsetlogintime", lib.setLoginTime) &&
           BindFunction(library, "dblogin", lib.login) &&
           BindFunction(library, "dbsetlname", lib.setLoginName) &&
           BindFunction(library, "dbsetlversion", lib.setLoginVersion) &&
           BindFunction(library, "dbloginfree", lib.loginFree) &&
           BindFunction(library, "tdsdbopen", lib.open) &&
           BindFunction(library, "dbclose", lib.close);
}

std::string LibraryName() {
    const char* name = std::getenv(kLibraryVariable);
    return name && *name ? name : kDefaultLibrary;
}

std::mutex gLoadMutex;
const DbLib* gDbLib = nullptr;

const DbLib* LoadedDbLib() {
    std::lock_guard lock(gLoadMutex);
    if (gDbLib)
        return gDbLib;
    void* library = dlopen(LibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static DbLib lib;
    if (!BindAll(library, lib) || lib.init() != SUCCEED) {
        dlclose(library);
        return nullptr;
    }
    lib.errHandle(OnError);
    lib.msgHandle(OnMessage);
    gDbLib = &lib;
    return gDbLib;
}

bool LoginOnce(const DbLib& lib, const SqlLogin& login, std::string& error) {
    tFirstError.clear();
    LOGINREC* record = lib.login();
    if (!record) {
        error = "The SQL Server client cannot prepare a login";
        return false;
    }
    // SQL Server answers a 7.4 login with the version it speaks. Left to guess, the client
    // would fall back to the Sybase protocol after a time-out and then never let go of a server
    // that accepted the connection but does not answer.
    lib.setLoginVersion(record, DBVERSION_74);
    lib.setLoginName(record, login.user.c_str(), DBSETUSER);
    lib.setLoginName(record, login.password.c_str(), DBSETPWD);
    lib.setLoginName(record, login.application.c_str(), DBSETAPP);
    lib.setLoginName(record, "UTF-8", DBSETCHARSET);
    if (!login.database.empty())
        lib.setLoginName(record, login.database.c_str(), DBSETDBNAME);
    DBPROCESS* connection = lib.open(record, login.server.c_str(), 0);
    lib.loginFree(record);
    if (connection)
        lib.close(connection);
    else
        error = tFirstError.empty() ? "The server did not accept the login" : tFirstError;
    return connection != nullptr;
}

using Clock = std::chrono::steady_clock;

// At most one login is in flight in this process.
std::timed_mutex gAttemptMutex;

void WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno != EINTR)
            return;
        done += static_cast<size_t>(std::max<ssize_t>(written, 0));
    }
}

// The first character of the child's answer.
const char kAccepted = '1';
const char kFailed = '0';
const char kNotSent = '2';

// The child's part: the check of the server and one login at the target it gives, the result
// written to out as its character and the reason. The child ends with its parent, and never runs
// the parent's exit handlers. What the environment names for the client's host and port would
// take the place of a checked target, so it does not count for one.
[[noreturn]] void LoginInChild(const DbLib& lib, const SqlLogin& login, Clock::time_point deadline,
                               pid_t parent, int out) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    SqlServerTarget target = CheckSqlServer(login.server, deadline);
    if (target.verdict == SqlServerTarget::Untrusted ||
        target.verdict == SqlServerTarget::Unavailable) {
        bool untrusted = target.verdict == SqlServerTarget::Untrusted;
        WriteAll(out, (untrusted ? kNotSent : kFailed) + target.reason);
        _exit(0);
    }
    if (target.verdict == SqlServerTarget::Checked) {
        unsetenv("TDSHOST");
        unsetenv("TDSPORT");
    }
    SqlLogin checked = login;
    checked.server = target.clientName;
    std::string error;
    bool accepted = LoginOnce(lib, checked, error);
    WriteAll(out, (accepted ? kAccepted : kFailed) + error);
    _exit(0);
}

// Reads from fd to its end; false when the deadline came first.
bool ReadToEndBefore(int fd, Clock::time_point deadline, std::string& text) {
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char buffer[512];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

std::string NotStarted() {
    return std::string("No login can be started: ") + std::strerror(errno);
}

void Reap(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// One login in a child process of its own, ended at the deadline: the client restarts its own
// time-out at every byte the server sends, so only ending the child closes the connection of a
// server that trickles bytes. The child's answer arrives before its end of the pipe closes, so
// a pipe still open at the deadline means a child still running, safe to end by its id.
bool LoginInChildBefore(const DbLib& lib, const SqlLogin& login, Clock::time_point deadline,
                        const std::string& late, SqlLoginFailure& failure) {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        failure.reason = NotStarted();
        return false;
    }
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0)
        LoginInChild(lib, login, deadline, parent, pipe[1]);
    close(pipe[1]);
    if (child < 0) {
        failure.reason = NotStarted();
        close(pipe[0]);
        return false;
    }
    std::string answer;
    bool answered = ReadToEndBefore(pipe[0], deadline, answer);
    close(pipe[0]);
    if (!answered)
        kill(child, SIGKILL);
    Reap(child);
    if (!answered || answer.empty()) {
        failure.reason = answered ? "The login ended without a result" : late;
        return false;
    }
    failure.reason = answer.substr(1);
    failure.untrustedServer = answer[0] == kNotSent;
    return answer[0] == kAccepted;
}

} // namespace

bool SqlClientAvailable() {
    return LoadedDbLib() != nullptr;
}

bool SqlClientLogin(const SqlLogin& login, int timeoutSeconds, SqlLoginFailure& failure) {
    failure = SqlLoginFailure{};
    const DbLib* lib = LoadedDbLib();
    if (!lib) {
        failure.reason = "The SQL Server client library cannot be loaded";
        return false;
    }
    if (login.server.empty()) {
        failure.reason = "No server is given";
        return false;
    }
    int seconds = std::max(timeoutSeconds, 1);
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string late = "The server did not answer within " + std::to_string(seconds) + " seconds";
    std::unique_lock attempt(gAttemptMutex, deadline);
    if (!attempt.owns_lock()) { // another login of this process took all the time
        failure.reason = late;
        return false;
    }
    lib->setLoginTime(seconds);
    return LoginInChildBefore(*lib, login, deadline, late, failure);
}

} // namespace platform
