// Where a SQL Server login may go. A server whose name resolves to an address of this machine
// (loopback, unspecified, or one of the machine's own addresses) gets a login only on a listening
// socket of root, of a system account or of this process's own user, as the kernel's socket table
// tells it; an instance's port counts only from such a socket at the server's own address. The
// client is then given the very address and port that were checked, so that it neither looks the
// name up again nor tries another address. A server elsewhere is left to the client as it is.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace platform {

struct SqlServerTarget {
    enum Verdict {
        Checked,     // on this machine: clientName is the checked "address:port"
        Elsewhere,   // clientName is the name as given
        Untrusted,   // another user holds the server's socket: no login is sent
        Unavailable, // nothing to log in to (nothing listens, no instance answers, a bad port)
    };
    Verdict verdict = Elsewhere;
    std::string clientName; // what the client is given
    std::string reason;     // why no login is sent (Untrusted, Unavailable)
};

// The target of a server named as the client takes it: "host", "host:port", "[IPv6]:port",
// "host,port" or "host\instance"; a host without a port is at port 1433. A name that does not
// resolve is left to the client (a name of its own configuration). The instance lookup of a
// server on this machine is asked and answered until the deadline.
SqlServerTarget CheckSqlServer(const std::string& server,
                               std::chrono::steady_clock::time_point deadline);

// True for root, a system account (below UID_MIN of login.defs in the system's configuration
// folder, 1000 where it says none) and this process's own user.
bool TrustedServerOwner(uid_t owner);

} // namespace platform
