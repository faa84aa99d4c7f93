// One attempt of the runner's SQL Server test: loading the sequence's stored connection (done
// anew every 3 s), the check of who holds the port of a server on this machine, and one login
// against a TDS server on the loopback address; and the save of both sequences' connections that
// the Tests and Actions dialog's OK does. Goals: a load within 1 ms, a check within 1 ms, a login
// (the check included) within 20 ms (next to the 3000 ms pause), a save of both within 50 ms.
#include "TdsTestServer.h"
#include "platform/SqlServerCheck.h"
#include "shared/CSettings.h"
#include "shared/modReg2Ini.h"
#include "shared/toolkit/SqlConnectionInfo.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

SqlConnectionInfo Connection(int port, const std::string& password) {
    SqlConnectionInfo connection;
    connection.Server("127.0.0.1," + std::to_string(port));
    connection.Login("zelvane");
    connection.Password(password);
    connection.Database("Stock");
    connection.Enabled(true);
    return connection;
}

void BM_LoadStoredConnection(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    Connection(1433, "pw").SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true));
    Connection(1434, "pw2").SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(false));
    for (auto _ : state) {
        SqlConnectionInfo connection;
        benchmark::DoNotOptimize(
            connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true)));
    }
}
BENCHMARK(BM_LoadStoredConnection)->Unit(benchmark::kMicrosecond);

void BM_SaveBothSequences(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    int variant = 0;
    for (auto _ : state) {
        std::string password = "pw" + std::to_string(++variant % 2);
        Connection(1433, password).SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(true));
        Connection(1434, password).SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(false));
    }
}
BENCHMARK(BM_SaveBothSequences)->Unit(benchmark::kMillisecond);

void BM_LoginAccepted(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    TdsTestServer server("zelvane", "pw", "Stock");
    SqlConnectionInfo connection = Connection(server.Port(), "pw");
    for (auto _ : state)
        if (!connection.TestConnection("", 15, true))
            state.SkipWithError("the login was refused");
}
BENCHMARK(BM_LoginAccepted)->Unit(benchmark::kMillisecond);

// The check alone, for an address and for a name that the hosts file gives.
void BM_CheckServerOnThisMachine(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    TdsTestServer server("zelvane", "pw");
    std::string host = state.range(0) == 0 ? "127.0.0.1" : "localhost";
    std::string name = host + ":" + std::to_string(server.Port());
    for (auto _ : state) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        if (platform::CheckSqlServer(name, deadline).verdict != platform::SqlServerTarget::Checked)
            state.SkipWithError("the server was not found");
    }
    state.SetLabel(host);
}
BENCHMARK(BM_CheckServerOnThisMachine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
