// The SQL Server instance test of the runner.
#pragma once

#include <string>

// True when the SQL Server instance stored for the sequence accepts a login. note receives what
// the event log should say of this attempt once ("" for nothing): that the client is missing and
// which package brings it, or that another user holds the server's port on this machine.
bool TestSQLServer(bool isPrimary, std::string& note);
