// The SQL Server instance test of the runner.
#pragma once

// True when the SQL Server instance stored for the sequence accepts a login.
bool TestSQLServer(bool isPrimary);
