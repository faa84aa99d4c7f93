// frmSqlConnection: the SQL Server connection dialog of a SqlConnectionInfo (ShowDialog). It edits
// every field that a connection stores: the server (with an instance or a port), the login
// name, the password (shown masked) and the database. Its Test Connection button tries a login
// with the entries on a worker thread, so that the window stays responsive, bounded by the login
// time-out, and says plainly whether it worked. OK hands the entries to the connection object;
// nothing is stored here (the Tests and Actions dialog stores the connection on its OK).
#pragma once

#include "dialogs/HoverDialog.h"
#include "shared/toolkit/SqlConnectionInfo.h"

#include <QFutureWatcher>
#include <string>

class QLabel;
class QLineEdit;
namespace platform::qt {
class uHoverButton;
}

class frmSqlConnection : public HoverDialog {
    Q_OBJECT
public:
    // How long a try may take, in seconds.
    static constexpr int kTryTimeoutSeconds = 15;

    frmSqlConnection(QWidget* owner, const SqlConnectionInfo& connection, bool bDatabaseRequired);

    // Shows the dialog modally, owned by the window, on the connection: true when the user
    // confirmed it (the connection then holds the entries), false when cancelled (nothing
    // changed). bDatabaseRequired refuses a confirmation without a database.
    static bool ShowDialog(QWidget* owner, SqlConnectionInfo& connection, bool bDatabaseRequired);

    // The connection with the dialog's entries.
    SqlConnectionInfo Entries() const;

private:
    struct TryResult {
        bool connected = false;
        std::string error;
    };

    void BuildWindow();
    void cmdTest_Click();
    void ShowTryResult(const TryResult& result, const std::string& server);
    void cmdOK_Click();

    SqlConnectionInfo mConnection;
    bool mDatabaseRequired;
    QFutureWatcher<TryResult> mTry;
    QLineEdit* txtServer = nullptr;
    QLineEdit* txtLogin = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtDatabase = nullptr;
    QLabel* lblResult = nullptr;
    platform::qt::uHoverButton* cmdTest = nullptr;
};
