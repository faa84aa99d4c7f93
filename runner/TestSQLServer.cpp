#include "runner/TestSQLServer.h"

// Placeholder until the SQL Server client arrives: no instance is ever reached.
bool TestSQLServer(bool) { return false; }
