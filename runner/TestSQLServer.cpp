/*
 * Tests the stored SQL Server connection: it loads the settings, and when FreeTDS's library cannot
 * be loaded it sets a note and offers a download page; otherwise it tries a login and passes on
 * the failure reason only for an untrusted server.
 */
#include "runner/TestSQLServer.h"

#include "platform/FreeTds.h"
#include "platform/MessageBox.h"
#include "shared/CSettings.h"
#include "shared/modReg2Ini.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/SqlConnectionInfo.h"

namespace {

const char* const kDownloadPageValue = "SqlClientDownloadPage";
const char* const kDefaultDownloadPage = "https://www.freetds.org/";
const char* const kMissingClientNote =
    "No SQL Server login can be tried: FreeTDS's library (package libsybdb5) cannot be loaded";
const char* const kMissingClientQuestion =
    "You need to install the Microsoft SQL Server Native Client 2012\n\n"
    "Would you like to be taken to the website to download this now?";

// The client cannot be loaded: ask whether to open its download page, and open it on Yes, where
// the settings may name what is opened.
void OfferClientDownload() {
    // Short-circuit order: the page is opened only on Yes and when MayStartProgramsOf allows it
    // for the settings file's location.
    if (platform::ShowMessageBox(kMissingClientQuestion, platform::MessageIcon::Question,
                                 platform::MessageButtons::YesNo) != platform::MessageAnswer::Yes ||
        !MayStartProgramsOf(IniLocationOf(kSettingsKey).file))
        return;
    // RegGetString is given the default page as its fallback.
    ShellExecuteAndWait(
        RegGetString(HKEY_LOCAL_MACHINE, kSettingsKey, kDownloadPageValue, kDefaultDownloadPage),
        false);
}

} // namespace

bool TestSQLServer(bool isPrimary, std::string& note) {
    note.clear();
    SqlConnectionInfo connection;
    connection.LoadFromRegistry(HKEY_LOCAL_MACHINE, SqlSettingsKey(isPrimary));
    if (!platform::SqlClientAvailable()) {
        note = kMissingClientNote;
        OfferClientDownload();
        return false;
    }
    platform::SqlLoginFailure failure;
    // Only an untrusted server sets note, so a server that is simply down leaves note empty and
    // the caller logs nothing for it.
    bool accepted = connection.TryConnection(15, failure);
    if (failure.untrustedServer)
        note = failure.reason;
    return accepted;
}
