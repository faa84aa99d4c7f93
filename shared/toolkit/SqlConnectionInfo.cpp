/*
 * Keeps one SQL Server connection's fields in memory and moves them to and from a settings key.
 * The texts and the enabled flag go through the RegGet/RegSet helpers or a RegUpdate, and the
 * password goes through the credentials store under a name built from the root and key.
 * ConnectionString renders the fields as name=value text, and FromConnectionString parses such
 * text back, so TestConnection can try either this object or a given text. Every attempt ends in
 * TryConnection, which rewrites the server into FreeTDS form and calls platform::SqlClientLogin.
 * Each field setter except Enabled marks the object as holding settings.
 */
#include "shared/toolkit/SqlConnectionInfo.h"

#include "platform/Credentials.h"
#include "platform/FreeTds.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "platform/RegistryHive.h"
#include "platform/Text.h"
#include "shared/modReg2Ini.h"

#include <array>
#include <utility>
#include <vector>

namespace {

const char* const kServerValue = "Server";
const char* const kLoginValue = "Login";
const char* const kDatabaseValue = "Database";
const char* const kEnabledValue = "Enabled";

std::string Trimmed(const std::string& text) {
    return std::string(platform::TrimBlanks(text));
}

// The name under which the password of the connection stored under the key is kept.
std::string CredentialName(std::uint32_t root, const std::string& subKey) {
    // The root's name from RootKeyName, a backslash, then the key, so each root and key pair has
    // its own credential.
    return platform::RootKeyName(root) + "\\" + subKey;
}

// SQL Server writes an explicit port as "host,port" (an instance before the comma then does not
// count); FreeTDS takes "host:port". "host" and "host\instance" it takes as they are.
std::string ClientServerName(const std::string& server) {
    auto comma = server.rfind(',');
    if (comma == std::string::npos)
        return server;
    std::string host = server.substr(0, comma);
    // find gives npos when there is no instance, and min then keeps the whole host; e.g.
    // "db\inst,1433" gives "db" here and "db:1433" in the end.
    host.resize(std::min(host.size(), host.find('\\')));
    return Trimmed(host) + ":" + Trimmed(server.substr(comma + 1));
}

std::string QuotedValue(const std::string& value) {
    // E.g. a;b goes out as "a;b", and say "hi" goes out as "say ""hi""".
    if (value.find_first_of(";\"") == std::string::npos && Trimmed(value) == value)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void AppendPart(std::string& text, const char* name, const std::string& value) {
    // Empty fields add no part, and ";" goes only between parts.
    if (value.empty())
        return;
    if (!text.empty())
        text += ';';
    text += name;
    text += '=';
    text += QuotedValue(value);
}

// Reads a value in double quotes from position i (just after the opening quote) on; i ends
// after the closing quote.
std::string UnquotedValue(const std::string& text, size_t& i) {
    std::string value;
    for (; i < text.size(); ++i) {
        if (text[i] != '"') {
            value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            // A doubled quote is one literal quote; the extra ++i skips its second half.
            value += '"';
            ++i;
        } else {
            // A lone quote closes the value. Without one, the loop runs to the end of the text and
            // leaves i at its size.
            ++i;
            break;
        }
    }
    return value;
}

// The name=value parts of a connection text, apart by ";".
std::vector<std::pair<std::string, std::string>> ConnectionParts(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> parts;
    size_t i = 0;
    // E.g. Server=db1; UID="a;b" gives ("Server", "db1") and ("UID", "a;b"): the quoted ";" does
    // not split.
    while (i < text.size()) {
        // Trailing text after the last ";" that holds no "=" is dropped.
        size_t equals = text.find('=', i);
        if (equals == std::string::npos)
            break;
        std::string name = Trimmed(text.substr(i, equals - i));
        // Only spaces are skipped. When "=" ends the text, i is npos, so this part gets an empty
        // value and is the last.
        i = text.find_first_not_of(' ', equals + 1);
        std::string value;
        if (i != std::string::npos && text[i] == '"') {
            // ++i steps past the opening quote; anything between the closing quote and the next
            // ";" is ignored.
            value = UnquotedValue(text, ++i);
            i = text.find(';', i);
        } else if (i != std::string::npos) {
            size_t end = text.find(';', i);
            value = Trimmed(text.substr(i, end == std::string::npos ? end : end - i));
            i = end;
        }
        parts.emplace_back(std::move(name), std::move(value));
        if (i == std::string::npos)
            break;
        ++i;
    }
    return parts;
}

bool IsPartName(const std::string& name, const char* first, const char* second) {
    return platform::SameName(name, first) || platform::SameName(name, second);
}

SqlConnectionInfo FromConnectionString(const std::string& text, const std::string& password) {
    SqlConnectionInfo connection;
    // The caller's password is the fallback, and a Password or PWD part replaces it. Every setter
    // marks the object as loaded, so the result always reports SettingsLoaded. Later duplicates of
    // a name win, and unknown names are ignored.
    connection.Password(password);
    for (const auto& [name, value] : ConnectionParts(text)) {
        if (IsPartName(name, "Data Source", "Server"))
            connection.Server(value);
        else if (IsPartName(name, "User ID", "UID"))
            connection.Login(value);
        else if (IsPartName(name, "Password", "PWD"))
            connection.Password(value);
        else if (IsPartName(name, "Initial Catalog", "Database"))
            connection.Database(value);
    }
    return connection;
}

} // namespace

bool SqlConnectionInfo::LoadFromRegistry(std::uint32_t root, const std::string& subKey) {
    server_ = RegGetString(root, subKey, kServerValue, "");
    login_ = RegGetString(root, subKey, kLoginValue, "");
    database_ = RegGetString(root, subKey, kDatabaseValue, "");
    // Only exactly 1 enables; 0, 2 or an absent value gives false.
    enabled_ = RegGetLong(root, subKey, kEnabledValue, 0) == 1;
    password_ = platform::ReadCredential(CredentialName(root, subKey));
    // This replaces any setter's mark, so a load without a server reports nothing loaded.
    settingsLoaded_ = IsConfigured();
    return settingsLoaded_;
}

bool SqlConnectionInfo::SaveToRegistry(std::uint32_t root, const std::string& subKey) const {
    std::optional<std::string> password;
    // An empty password goes to WriteCredential as no value rather than as an empty text.
    if (!password_.empty())
        password = password_;
    bool saved = platform::WriteCredential(CredentialName(root, subKey), password);
    // saved stands to the right of &&, so each later value is still written after an earlier
    // failure.
    for (const auto& [name, value] : StoredTexts())
        saved = RegSetString(root, subKey, name, value, "") && saved;
    return RegSetLong(root, subKey, kEnabledValue, enabled_ ? 1 : 0, 0) && saved;
}

bool SqlConnectionInfo::SaveToRegistry(RegUpdate& update, std::uint32_t root,
                                       const std::string& subKey) const {
    for (const auto& [name, value] : StoredTexts())
        if (!update.SetString(root, subKey, name, value, ""))
            return false; // the first fails, or none
    // Only the text values' results decide the return; the flag and the password are handed to the
    // update unchecked.
    update.SetLong(root, subKey, kEnabledValue, enabled_ ? 1 : 0, 0);
    update.SetCredential(CredentialName(root, subKey), password_);
    return true;
}

std::array<std::pair<const char*, std::string>, 3> SqlConnectionInfo::StoredTexts() const {
    return {{{kServerValue, server_}, {kLoginValue, login_}, {kDatabaseValue, database_}}};
}

std::string SqlConnectionInfo::ConnectionString() const {
    std::string text;
    AppendPart(text, "Data Source", Trimmed(server_));
    AppendPart(text, "User ID", login_);
    AppendPart(text, "Initial Catalog", database_);
    return text;
}

bool SqlConnectionInfo::TestConnection(const std::string& connectionString,
                                       std::int32_t timeoutSeconds, bool quiet) const {
    // An empty text tests a copy of this object as it stands.
    SqlConnectionInfo tested =
        connectionString.empty() ? *this : FromConnectionString(connectionString, password_);
    std::string error;
    bool accepted = tested.TryConnection(timeoutSeconds, error);
    if (!accepted && !quiet)
        platform::ShowMessageBox("Unable to connect to the SQL Server " +
                                     tested.ServerDescription() + "\n\n" + error,
                                 platform::MessageIcon::Exclamation);
    return accepted;
}

bool SqlConnectionInfo::TryConnection(std::int32_t timeoutSeconds, std::string& error) const {
    platform::SqlLoginFailure failure;
    bool accepted = TryConnection(timeoutSeconds, failure);
    // failure.reason is copied whether or not the login was accepted.
    error = failure.reason;
    return accepted;
}

bool SqlConnectionInfo::TryConnection(std::int32_t timeoutSeconds,
                                      platform::SqlLoginFailure& failure) const {
    // The server is trimmed before the port form is built, so " db,1433 " becomes "db:1433". The
    // program's file name is passed as the login's fifth field.
    platform::SqlLogin login{ClientServerName(Trimmed(server_)), login_, password_, database_,
                             platform::ProgramFileName()};
    return platform::SqlClientLogin(login, timeoutSeconds, failure);
}

bool SqlConnectionInfo::IsConfigured() const {
    // A server made only of blanks counts as not configured.
    return !Trimmed(server_).empty();
}

bool SqlConnectionInfo::SettingsLoaded() const {
    return settingsLoaded_;
}

std::string SqlConnectionInfo::ServerDescription() const {
    return Trimmed(server_);
}

bool SqlConnectionInfo::Enabled() const {
    return enabled_;
}
void SqlConnectionInfo::Enabled(bool newVal) {
    enabled_ = newVal;
}

const std::string& SqlConnectionInfo::Server() const {
    return server_;
}
void SqlConnectionInfo::Server(const std::string& newVal) {
    server_ = newVal;
    // Unlike Enabled(bool), each connection-field setter marks the object as holding settings.
    settingsLoaded_ = true;
}

const std::string& SqlConnectionInfo::Login() const {
    return login_;
}
void SqlConnectionInfo::Login(const std::string& newVal) {
    login_ = newVal;
    settingsLoaded_ = true;
}

const std::string& SqlConnectionInfo::Password() const {
    return password_;
}
void SqlConnectionInfo::Password(const std::string& newVal) {
    password_ = newVal;
    settingsLoaded_ = true;
}

const std::string& SqlConnectionInfo::Database() const {
    return database_;
}
void SqlConnectionInfo::Database(const std::string& newVal) {
    database_ = newVal;
    settingsLoaded_ = true;
}
