#include "platform/FreeTds.h"

#include <sybfront.h>
// sybfront.h must come first.
#include <sybdb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

template <typename Function> bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool BindAll(void* library, DbLib& lib) {
    return Bind(library, "dbinit", lib.init) && Bind(library, "dberrhandle", lib.errHandle) &&
           Bind(library, "dbmsghandle", lib.msgHandle) &&
           Bind(library, "dbsetlogintime", lib.setLoginTime) &&
           Bind(library, "dblogin", lib.login) && Bind(library, "dbsetlname", lib.setLoginName) &&
           Bind(library, "dbsetlversion", lib.setLoginVersion) &&
           Bind(library, "dbloginfree", lib.loginFree) && Bind(library, "tdsdbopen", lib.open) &&
           Bind(library, "dbclose", lib.close);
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

// One login on a thread of its own, so that the caller can stop waiting for it.
struct Attempt {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool accepted = false;
    std::string error;
};

void RunAttempt(const DbLib& lib, const SqlLogin& login, const std::shared_ptr<Attempt>& attempt) {
    std::string error;
    bool accepted = LoginOnce(lib, login, error);
    std::lock_guard lock(attempt->mutex);
    attempt->accepted = accepted;
    attempt->error = std::move(error);
    attempt->done = true;
    attempt->finished.notify_all();
}

} // namespace

bool SqlClientAvailable() {
    return LoadedDbLib() != nullptr;
}

bool SqlClientLogin(const SqlLogin& login, int timeoutSeconds, std::string& error) {
    error.clear();
    const DbLib* lib = LoadedDbLib();
    if (!lib) {
        error = "The SQL Server client library cannot be loaded";
        return false;
    }
    if (login.server.empty()) {
        error = "No server is given";
        return false;
    }
    int seconds = std::max(timeoutSeconds, 1);
    lib->setLoginTime(seconds);
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread(RunAttempt, std::cref(*lib), login, attempt).detach();
    } catch (const std::system_error&) {
        error = "No thread can be started for the login";
        return false;
    }
    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, std::chrono::seconds(seconds),
                                    [&] { return attempt->done; })) {
        error = "The server did not answer within " + std::to_string(seconds) + " seconds";
        return false;
    }
    error = attempt->error;
    return attempt->accepted;
}

} // namespace platform
