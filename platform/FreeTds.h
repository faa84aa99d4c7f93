// The SQL Server client: FreeTDS's db-lib, loaded with dlopen on first use and kept for the
// life of the process. The library file is "libsybdb.so.5" unless the environment variable
// ZELVANE_SQL_CLIENT_LIBRARY names another. The library's error and message handlers are our
// own, so it never prints anything.
#pragma once

#include <string>

namespace platform {

// True when the client library is loaded (loading it now if needed). A library that could not
// be loaded is tried again on the next call, so installing it while a program runs is enough.
bool SqlClientAvailable();

struct SqlLogin {
    std::string server; // as FreeTDS takes it: "host", "host:port", "host\instance" or an alias
    std::string user;
    std::string password;
    std::string database;    // "" for the login's default database
    std::string application; // the program name the server sees
};

// Why a login failed: the client's, the server's or the check's reason, and whether the login was
// not sent at all because another user holds the server's socket on this machine.
struct SqlLoginFailure {
    std::string reason;
    bool untrustedServer = false;
};

// Logs in once and closes the connection again. True when the server accepted the login (and
// opened the database, when one is given). A server on this machine gets the login only as
// CheckSqlServer (platform/SqlServerCheck.h) allows, at the address and port it checked. Returns
// within timeoutSeconds (at least 1) whatever the server sends: the check and the login run in a
// child process, ended at that time, which closes its connection. At most one login of the
// process is in flight; a call made while another runs waits for it within its own time.
// failure receives the reason when the result is false.
bool SqlClientLogin(const SqlLogin& login, int timeoutSeconds, SqlLoginFailure& failure);

} // namespace platform
