// The SQL Server connection dialog: its fields, OK and Cancel through SqlConnectionInfo, the
// connection try against the project's own TDS server on the loopback address, and the Tests and
// Actions dialog's button that starts from the related product's profile.
#include "TdsTestServer.h"
#include "TestsAndActionsFixture.h"
#include "platform/HexText.h"

#include <QLabel>
#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

// Fixture for the SQL Server connection dialog, used both on its own and from the Tests and
// Actions dialog.
class SqlConnectionDialog : public TestsAndActionsFixture {
protected:
    // The four fields are joined with "|", in the order server, login, password, database. For
    // example "db1\SALES|clerk|old secret||" means the database is empty.
    static std::string Shown(QWidget* dialog) {
        std::string shown;
        for (const char* name : {"txtServer", "txtLogin", "txtPassword", "txtDatabase"})
            shown += TextOf(dialog, name) + "|";
        return shown;
    }
    // Clicks Test Connection and waits for the answer: the text shown while it runs, then the
    // answer.
    static std::pair<std::string, std::string> Try(QWidget* dialog) {
        // The label is found before the click, so its text can be read at once while the try is
        // still running.
        auto* result = dialog->findChild<QLabel*>("lblResult");
        Click(dialog, "cmdTest");
        std::string meanwhile = result->text().toStdString();
        // Whether the Test button is disabled is recorded right after the click and checked only
        // after the answer came, so it shows the button's state during the try.
        bool tryingDisabled = !Control<QWidget>(dialog, "cmdTest")->isEnabled();
        // The loop waits until the label shows an answer, since both answers begin with "The
        // connection".
        SpinUntil([&] { return result->text().startsWith("The connection"); });
        EXPECT_TRUE(tryingDisabled);
        return {meanwhile, result->text().toStdString()};
    }
};

TEST_F(SqlConnectionDialog, OKHandsOverEveryFieldAndCancelNothing) {
    SqlConnectionInfo connection;
    connection.Server("db1\\SALES");
    connection.Login("clerk");
    connection.Password("old secret");
    std::string shown;
    bool masked = false;
    WhenShown<frmSqlConnection>([&](frmSqlConnection* dialog) {
        shown = Shown(dialog);
        masked = Control<QLineEdit>(dialog, "txtPassword")->echoMode() == QLineEdit::Password;
        TypeOver(dialog, "txtServer", "db2,1500");
        TypeOver(dialog, "txtDatabase", "Stock");
        // Escape in the database field cancels the dialog, which throws away the server and
        // database typed before it.
        QTest::keyClick(Control<QLineEdit>(dialog, "txtDatabase"), Qt::Key_Escape);
    });
    EXPECT_FALSE(frmSqlConnection::ShowDialog(nullptr, connection, false));
    EXPECT_EQ(shown, "db1\\SALES|clerk|old secret||");
    EXPECT_TRUE(masked);
    // A cancelled dialog leaves the SqlConnectionInfo as it was.
    EXPECT_EQ(connection.Server(), "db1\\SALES"); // cancelled: nothing changed

    WhenShown<frmSqlConnection>([&](frmSqlConnection* dialog) {
        // OK is pressed first with the database empty, so the dialog refuses and stays open for
        // the edits that follow.
        Click(dialog, "cmdOK"); // the database is required
        TypeOver(dialog, "txtDatabase", "Stock");
        TypeOver(dialog, "txtPassword", "new secret");
        // Return in the password field acts as OK once the database is filled.
        QTest::keyClick(Control<QLineEdit>(dialog, "txtPassword"), Qt::Key_Return);
    });
    EXPECT_TRUE(frmSqlConnection::ShowDialog(nullptr, connection, true));
    EXPECT_THAT(boxes_.Texts(), ::testing::ElementsAre("You must enter the name of the database!"));
    EXPECT_EQ(connection.Database(), "Stock");
    EXPECT_EQ(connection.Password(), "new secret");
    // The server keeps its old value because the earlier edit to it was cancelled.
    EXPECT_EQ(connection.Server(), "db1\\SALES");
}

TEST_F(SqlConnectionDialog, TriesTheConnectionWhileTheWindowGoesOn) {
    // A local TDS server that accepts only this login, password and database.
    TdsTestServer server("zelvane", "Pa55word", "Stock");
    // The server and port are written with a comma, in the form the dialog passes on.
    std::string address = "127.0.0.1," + std::to_string(server.Port());
    SqlConnectionInfo connection;
    frmSqlConnection dialog(nullptr, connection, false);
    dialog.show();
    TypeOver(&dialog, "txtServer", address);
    TypeOver(&dialog, "txtLogin", "zelvane");
    TypeOver(&dialog, "txtPassword", "wrong");
    auto [meanwhile, failed] = Try(&dialog);
    EXPECT_EQ(meanwhile, "Connecting to " + address + "...");
    EXPECT_THAT(failed, HasSubstr("The connection to " + address + " failed: "));
    EXPECT_THAT(failed, HasSubstr("Login failed"));
    TypeOver(&dialog, "txtPassword", "Pa55word");
    EXPECT_EQ(Try(&dialog).second, "The connection to " + address + " worked.");
    // Both tries reached the server; only the second one, with the right password, was accepted.
    ASSERT_EQ(server.Logins().size(), 2u);
    EXPECT_TRUE(server.Logins()[1].accepted);
}

TEST_F(SqlConnectionDialog, WithoutAServerNothingIsTried) {
    // With an empty server there is nothing to connect to, so the dialog only asks for a server.
    frmSqlConnection dialog(nullptr, SqlConnectionInfo{}, false);
    dialog.show();
    Click(&dialog, "cmdTest");
    EXPECT_EQ(dialog.findChild<QLabel*>("lblResult")->text(), "Enter the server to connect to.");
}

// A sequence without a connection of its own starts from the related product's profile in the
// machine hive; the edit reaches the settings only through OK.
TEST_F(SqlConnectionDialog, TheButtonStartsFromTheProfileAndStoresNothing) {
    std::string profile = "Corvanis v3\\Profiles\\Profile1\\File Locations";
    // The related product's profile lives in the machine registry file, with a doubled backslash
    // in the server value.
    WriteFile(At("etc/zelvane/HKEY_LOCAL_MACHINE.reg"),
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + profile +
                  "]\r\n\"Server\"=\"corv\\\\SALES\"\r\n\"Login\"=\"corvuser\"\r\n");
    // The profile's password is stored hex-encoded in the credentials file under the same key.
    WriteFile(At("etc/zelvane/credentials"), "[HKEY_LOCAL_MACHINE\\" + profile + "]\r\nSecret=" +
                                                 platform::ToHex("corvpass") + "\r\n");
    WriteSettings("");
    std::string before = ReadFile(SettingsFile()) + ReadFile(At("etc/zelvane/credentials"));
    Open();
    Tick(TestsAndActionsFixture::Box("chkSQLServer", 0));
    std::string shown;
    WhenShown<frmSqlConnection>([&](frmSqlConnection* dialog) {
        shown = Shown(dialog);
        Click(dialog, "cmdCancel");
    });
    ClickOn(TestsAndActionsFixture::Button("cmdSQLConnection", 0));
    // The dialog started from the profile's server, login and password, with no database.
    EXPECT_EQ(shown, "corv\\SALES|corvuser|corvpass||");
    EXPECT_EQ(Field("txtSQLServer", 0)->text(), ""); // cancelled

    WhenShown<frmSqlConnection>([&](frmSqlConnection* dialog) {
        TypeOver(dialog, "txtServer", "db9");
        Click(dialog, "cmdOK");
    });
    ClickOn(TestsAndActionsFixture::Button("cmdSQLConnection", 0));
    // OK puts the edited server into the Tests and Actions field.
    EXPECT_EQ(Field("txtSQLServer", 0)->text(), "db9");
    // Cancelling Tests and Actions drops that edit, so neither file is written.
    ClickOn(TestsAndActionsFixture::Button("cmdCancel"));
    EXPECT_EQ(ReadFile(SettingsFile()) + ReadFile(At("etc/zelvane/credentials")), before);
}

} // namespace
