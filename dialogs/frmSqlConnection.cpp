/*
 * Builds the connection dialog from four labelled text rows, filled from a copy of the given
 * connection. Test Connection runs a login attempt on a detached std::thread that reports through
 * a QPromise. The QFutureWatcher mTry delivers its finished signal on the dialog's thread, where
 * ShowTryResult re-enables the button and shows the outcome. ShowDialog constructs the dialog and
 * runs it modally. Only on acceptance does it copy Entries() back into the caller's object.
 */
#include "dialogs/frmSqlConnection.h"

#include "dialogs/DialogControls.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <thread>

using platform::qt::Twips;
using platform::qt::uHoverButton;

namespace {

constexpr int kClientWidth = 5355;
constexpr int kClientHeight = 3375;
constexpr int kFieldLeft = 1500;
constexpr int kFieldWidth = 3735;
constexpr int kRowStep = 390;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

frmSqlConnection::frmSqlConnection(QWidget* owner, const SqlConnectionInfo& connection,
                                   bool bDatabaseRequired)
    : HoverDialog(owner), mConnection(connection), mDatabaseRequired(bDatabaseRequired) {
    BuildWindow();
    txtServer->setText(Text(connection.Server()));
    txtLogin->setText(Text(connection.Login()));
    txtPassword->setText(Text(connection.Password()));
    txtDatabase->setText(Text(connection.Database()));
}

void frmSqlConnection::BuildWindow() {
    setObjectName("frmSqlConnection");
    setWindowTitle("SQL Server Connection");
    struct Row {
        // The reference lets each loop pass assign the text box it creates to the matching member.
        QLineEdit*& box;
        const char* label;
        const char* name;
        const char* caption;
    };
    int top = 150;
    for (const Row& row : {Row{txtServer, "lblServer", "txtServer", "Server:"},
                           Row{txtLogin, "lblLogin", "txtLogin", "Login name:"},
                           Row{txtPassword, "lblPassword", "txtPassword", "Password:"},
                           Row{txtDatabase, "lblDatabase", "txtDatabase", "Database:"}}) {
        QLabel* label = NewLabel(this, row.label, row.caption, TwipsRect(120, top + 45, 1335, 195));
        // This drops the trailing colon, so "Login name:" becomes "Login name".
        QString name = QString(row.caption).chopped(1);
        row.box = NewTextBox(this, row.name, name, TwipsRect(kFieldLeft, top, kFieldWidth, 285));
        // The buddy link makes the label's mnemonic move focus to its box.
        label->setBuddy(row.box);
        KeepOnOneLine(row.box);
        // The rows start at 150, 540, 930 and 1320 twips.
        top += kRowStep;
    }
    txtServer->setToolTip("host, host\\instance or host,port");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtDatabase->setToolTip("Empty for the login's default database");
    cmdTest =
        NewHoverButton(this, "cmdTest", "Test Connection", TwipsRect(kFieldLeft, 1770, 1800, 375));
    lblResult = NewLabel(this, "lblResult", "", TwipsRect(120, 2250, 5115, 495));
    lblResult->setWordWrap(true);
    lblResult->setAccessibleName("Result of the connection test");
    AddOkCancel(TwipsRect(2700, 2880, 1215, 375), TwipsRect(4020, 2880, 1215, 375),
                [this] { cmdOK_Click(); });
    connect(cmdTest, &uHoverButton::clicked, this, [this] { cmdTest_Click(); });
    setFixedSize(Twips(kClientWidth), Twips(kClientHeight));
    UseDialogFont(this);
}

SqlConnectionInfo frmSqlConnection::Entries() const {
    // Starting from the stored copy keeps any fields the dialog does not show.
    SqlConnectionInfo entries = mConnection;
    entries.Server(txtServer->text().toStdString());
    entries.Login(txtLogin->text().toStdString());
    entries.Password(txtPassword->text().toStdString());
    entries.Database(txtDatabase->text().toStdString());
    return entries;
}

// One try at a time; the window goes on while it runs, and closing it drops the result.
void frmSqlConnection::cmdTest_Click() {
    SqlConnectionInfo tried = Entries();
    // An unconfigured connection gets a message and focus on the server box; no thread is started.
    if (!tried.IsConfigured()) {
        lblResult->setText("Enter the server to connect to.");
        txtServer->setFocus();
        return;
    }
    // The description is captured by value, so the result message names the server that was tried
    // even if the box is edited meanwhile.
    std::string server = tried.ServerDescription();
    // The button stays disabled until ShowTryResult runs, which keeps to one try at a time.
    cmdTest->setEnabled(false);
    lblResult->setText(Text("Connecting to " + server + "..."));
    // Earlier finished connections are removed, so one result never runs the handler twice or with
    // an older server name.
    disconnect(&mTry, nullptr, this, nullptr);
    connect(&mTry, &QFutureWatcher<TryResult>::finished, this,
            [this, server] { ShowTryResult(mTry.result(), server); });
    // The try runs on a thread of its own, never on the application's thread pool: the program
    // waits for that pool when it ends, and a try that waits on its server is left behind.
    QPromise<TryResult> promise;
    mTry.setFuture(promise.future());
    // The thread works only on its own copy of the entries and on the promise, and it never
    // touches a widget.
    std::thread([tried, promise = std::move(promise)]() mutable {
        promise.start();
        TryResult result;
        result.connected = tried.TryConnection(kTryTimeoutSeconds, result.error);
        promise.addResult(result);
        promise.finish();
    }).detach();
}

void frmSqlConnection::ShowTryResult(const TryResult& result, const std::string& server) {
    cmdTest->setEnabled(true);
    // The error text from TryConnection is appended as given.
    lblResult->setText(result.connected
                           ? Text("The connection to " + server + " worked.")
                           : Text("The connection to " + server + " failed: " + result.error));
}

void frmSqlConnection::cmdOK_Click() {
    // An empty database is refused only when the caller asked for one.
    if (mDatabaseRequired && txtDatabase->text().isEmpty()) {
        Complain("You must enter the name of the database!", txtDatabase);
        return;
    }
    accept();
}

bool frmSqlConnection::ShowDialog(QWidget* owner, SqlConnectionInfo& connection,
                                  bool bDatabaseRequired) {
    frmSqlConnection dialog(owner, connection, bDatabaseRequired);
    // On cancel the caller's connection is left exactly as passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    connection = dialog.Entries();
    return true;
}
