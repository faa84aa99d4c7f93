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

// Logs in once and closes the connection again. True when the server accepted the login (and
// opened the database, when one is given). Returns within timeoutSeconds (at least 1) whatever
// the server sends: the login runs in a child process, ended at that time, which closes its
// connection. At most one login of the process is in flight; a call made while another runs
// waits for it within its own time. error receives the client's or the server's reason when
// the result is false.
bool SqlClientLogin(const SqlLogin& login, int timeoutSeconds, std::string& error);

} // namespace platform
