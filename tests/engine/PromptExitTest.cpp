// Ending Zelvane waits for nothing: a connection try of the SQL Server dialog that waits on a
// server that never answers stays out of the application's thread pool, which the program waits
// for when it ends.
#include "dialogs/frmSqlConnection.h"
#include "tests/support/Loopback.h"
#include "tests/support/QtWait.h"
#include "tests/support/WindowDriving.h"

#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

TEST(PromptExit, AConnectionTryThatWaitsHoldsNothingTheProgramWaitsFor) {
    LoopbackSocket tarpit = ListenOnLoopback(4); // accepts connections, never answers
    ASSERT_GE(tarpit.fd, 0);
    SqlConnectionInfo connection;
    {
        frmSqlConnection dialog(nullptr, connection, false);
        dialog.show();
        TypeOver(&dialog, "txtServer", "127.0.0.1," + std::to_string(tarpit.port));
        TypeOver(&dialog, "txtLogin", "zelvane");
        Click(&dialog, "cmdTest");
        Spin(200);
        Click(&dialog, "cmdCancel");
    }
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(1000));
    close(tarpit.fd);
}

} // namespace
