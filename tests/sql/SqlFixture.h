// A fresh root per test, with helpers to store a sequence's SQL Server connection and to read
// back every file the system wrote.
#pragma once

#include "shared/CSettings.h"
#include "shared/modReg2Ini.h"
#include "shared/toolkit/SqlConnectionInfo.h"
#include "tests/support/RootFixture.h"

#include <filesystem>
#include <map>

class SqlFixture : public RootFixture {
protected:
    static SqlConnectionInfo Connection(const std::string& server, const std::string& login,
                                        const std::string& password,
                                        const std::string& database = "", bool enabled = true) {
        SqlConnectionInfo connection;
        connection.Server(server);
        connection.Login(login);
        connection.Password(password);
        connection.Database(database);
        connection.Enabled(enabled);
        return connection;
    }
    static void Store(bool primary, const SqlConnectionInfo& connection) {
        ASSERT_TRUE(connection.SaveToRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(primary)));
    }
    static std::string LocalServer(int port) { return "127.0.0.1," + std::to_string(port); }

    // Every regular file under the root with its content.
    std::map<std::string, std::string> FilesUnderRoot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path()))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadFile(entry.path().string());
        return files;
    }
    std::string CredentialsFile() const { return At("etc/zelvane/credentials"); }
};
