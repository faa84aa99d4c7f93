// SqlConnectionInfo: one SQL Server connection of the shared toolkit (server, SQL Server login,
// password, optional database) and the enabled flag of the test that uses it. An instance is
// made per use; it reads and writes its key only when told to, so a dialog can edit every field
// on the object and store it on OK.
//
// Under its key it keeps the values "Server", "Login", "Database" and "Enabled" (1 when set),
// each removed when empty or false, through the registry-style settings store. The password is
// never among them, never in the connection text and never logged: it lives in the owner-only
// credentials file (platform/Credentials.h) under the name of the root and key.
#pragma once

#include "platform/FreeTds.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

class RegUpdate;

class SqlConnectionInfo {
public:
    // Replaces every field with what is stored under the key (absent values empty, the flag
    // false). True when a server is stored there.
    bool LoadFromRegistry(std::uint32_t root, const std::string& subKey);
    // Stores every field under the key. True when everything was stored; a value that cannot
    // be stored (one with a line break) gives false.
    bool SaveToRegistry(std::uint32_t root, const std::string& subKey) const;
    // Gathers every field into the update (the password as a secret of the credentials file),
    // to be stored with the rest of a save. False, and nothing gathered, for a key outside the
    // maker's key, which an update cannot hold.
    bool SaveToRegistry(RegUpdate& update, std::uint32_t root, const std::string& subKey) const;

    // "Data Source=...;User ID=...;Initial Catalog=...", empty parts left out, a value holding
    // ";" or '"' or outer blanks in double quotes (inner ones doubled). Never the password.
    std::string ConnectionString() const;

    // True when the server completes a login (and opens the database, when one is set) within
    // timeoutSeconds; false when it refuses, cannot be reached, does not answer in time, no
    // server is set or the client library is missing. connectionString "" tests this object's
    // connection; any other text is read as ConnectionString writes it ("Server", "UID", "PWD"
    // and "Database" also serve), with this object's password unless the text names one.
    // Unless quiet, a failure is shown in a message box with its reason.
    bool TestConnection(const std::string& connectionString, std::int32_t timeoutSeconds,
                        bool quiet) const;
    // This object's connection as TestConnection("", timeoutSeconds, true) tries it, with the
    // client's or the server's reason in error when it fails. Safe on any thread.
    bool TryConnection(std::int32_t timeoutSeconds, std::string& error) const;
    // The same, with whether the login was not sent because another user holds the server's
    // socket on this machine.
    bool TryConnection(std::int32_t timeoutSeconds, platform::SqlLoginFailure& failure) const;

    // A server is set.
    bool IsConfigured() const;
    // The object holds settings: the last load found a stored connection, or a field of the
    // connection has been set since.
    bool SettingsLoaded() const;
    // The server as the user writes it: "host", "host\instance" or "host,port".
    std::string ServerDescription() const;

    bool Enabled() const;
    void Enabled(bool newVal);
    const std::string& Server() const;
    void Server(const std::string& newVal);
    const std::string& Login() const;
    void Login(const std::string& newVal);
    const std::string& Password() const;
    void Password(const std::string& newVal);
    const std::string& Database() const;
    void Database(const std::string& newVal);

private:
    // The text values kept under the key, with their names.
    std::array<std::pair<const char*, std::string>, 3> StoredTexts() const;

    std::string server_;
    std::string login_;
    std::string password_;
    std::string database_;
    bool enabled_ = false;
    bool settingsLoaded_ = false;
};
