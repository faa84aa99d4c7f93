/*
 * Maps each setting to one named value under kSettingsKey, building per-test and per-action names
 * from the sequence word, a kind word, a number and a suffix. Each get reads the stored value at
 * the moment of the call, falling back to a default. Each set goes through Store, which writes at
 * once or, after BeginUpdate, adds the value to the open update until CommitUpdate hands it to
 * RegUpdate::Commit. SequenceActions reads or writes a whole sequence through the single-value
 * accessors.
 */
#include "shared/CSettings.h"

#include "shared/modCrypt.h"
#include "shared/toolkit/FileTools.h"

const char* const kSettingsKey = "SOFTWARE\\Orvanta\\Zelvane v1";

// Uses "Secondary" where the value names use "Alternate"; these are separately stored names, so
// changing either word changes which stored values are found.
std::string SqlSettingsKey(bool primary) {
    return std::string(kSettingsKey) + (primary ? "\\Primary" : "\\Secondary");
}

namespace {

std::string SequenceWord(bool primary) {
    return primary ? "Primary" : "Alternate";
}

// For example, (true, 3, "Enabled") gives "PrimaryTest3Enabled".
std::string TestValueName(bool primary, std::int32_t testType, const char* what) {
    return SequenceWord(primary) + "Test" + std::to_string(testType) + what;
}

// For example, (false, 12, "Name") gives "AlternateAction12Name".
std::string ActionValueName(bool primary, std::int32_t actionNum, const char* what) {
    return SequenceWord(primary) + "Action" + std::to_string(actionNum) + what;
}

std::string ProgramFolder() {
    return FileTools::GetSpecialFolder(FileTools::CommonAppData) + "/Orvanta/Zelvane v1";
}

// Stores the value at once, or gathers it into the open update.
void Store(RegUpdate* update, const std::string& name, const std::string& value,
           const std::string& defaultValue) {
    // The default goes along with the value, so that a value equal to its default can be removed
    // rather than stored.
    if (update)
        update->SetString(HKEY_LOCAL_MACHINE, kSettingsKey, name, value, defaultValue);
    else
        RegSetString(HKEY_LOCAL_MACHINE, kSettingsKey, name, value, defaultValue);
}
void Store(RegUpdate* update, const std::string& name, std::int32_t value,
           std::int32_t defaultValue) {
    if (update)
        update->SetLong(HKEY_LOCAL_MACHINE, kSettingsKey, name, value, defaultValue);
    else
        RegSetLong(HKEY_LOCAL_MACHINE, kSettingsKey, name, value, defaultValue);
}

// Only a stored 1 reads as set; a set flag is stored as 1 and a cleared one removed.
bool GetFlag(const std::string& name) {
    // A stored 2 or -1 reads as cleared, just like a missing value.
    return RegGetLong(HKEY_LOCAL_MACHINE, kSettingsKey, name, 0) == 1;
}
void SetFlag(RegUpdate* update, const std::string& name, bool value) {
    // A cleared flag stores 0, equal to the default 0, and so is removed.
    Store(update, name, value ? 1 : 0, 0);
}

std::int32_t GetNumber(const std::string& name, std::int32_t defaultValue) {
    return RegGetLong(HKEY_LOCAL_MACHINE, kSettingsKey, name, defaultValue);
}

std::string GetText(const std::string& name, const std::string& defaultValue = "") {
    return RegGetString(HKEY_LOCAL_MACHINE, kSettingsKey, name, defaultValue);
}

// Password() returns this digest when nothing is stored, and storing this digest removes the
// value.
std::string DefaultPassword() {
    return Md5Hex("");
}
} // namespace

std::string DefaultLogLocation() {
    return ProgramFolder() + "/Logs";
}

// Only the program folder is created here; the Logs folder named by DefaultLogLocation is not.
CSettings::CSettings() {
    FileTools::CreateFolder(ProgramFolder());
}

bool CSettings::UseAlternateSequence() const {
    return GetFlag("UseAlternateSequence");
}
void CSettings::UseAlternateSequence(bool newVal) {
    SetFlag(update_.get(), "UseAlternateSequence", newVal);
}

bool CSettings::TestEnabled(bool primary, std::int32_t testType) const {
    return GetFlag(TestValueName(primary, testType, "Enabled"));
}
void CSettings::TestEnabled(bool primary, std::int32_t testType, bool newVal) {
    SetFlag(update_.get(), TestValueName(primary, testType, "Enabled"), newVal);
}

std::string CSettings::TestData(bool primary, std::int32_t testType) const {
    return GetText(TestValueName(primary, testType, "Data"));
}
void CSettings::TestData(bool primary, std::int32_t testType, const std::string& newVal) {
    Store(update_.get(), TestValueName(primary, testType, "Data"), newVal, "");
}

bool CSettings::ActionWaitFor(bool primary, std::int32_t actionNum) const {
    return GetFlag(ActionValueName(primary, actionNum, "WaitFor"));
}
void CSettings::ActionWaitFor(bool primary, std::int32_t actionNum, bool newVal) {
    SetFlag(update_.get(), ActionValueName(primary, actionNum, "WaitFor"), newVal);
}

bool CSettings::ActionStartMinimized(bool primary, std::int32_t actionNum) const {
    return GetFlag(ActionValueName(primary, actionNum, "StartMinimized"));
}
void CSettings::ActionStartMinimized(bool primary, std::int32_t actionNum, bool newVal) {
    SetFlag(update_.get(), ActionValueName(primary, actionNum, "StartMinimized"), newVal);
}

std::string CSettings::ActionData(bool primary, std::int32_t actionNum) const {
    return GetText(ActionValueName(primary, actionNum, "Data"));
}
void CSettings::ActionData(bool primary, std::int32_t actionNum, const std::string& newVal) {
    Store(update_.get(), ActionValueName(primary, actionNum, "Data"), newVal, "");
}

std::string CSettings::ActionName(bool primary, std::int32_t actionNum) const {
    return GetText(ActionValueName(primary, actionNum, "Name"));
}
void CSettings::ActionName(bool primary, std::int32_t actionNum, const std::string& newVal) {
    Store(update_.get(), ActionValueName(primary, actionNum, "Name"), newVal, "");
}

std::string CSettings::ActionCommandLine(bool primary, std::int32_t actionNum) const {
    return GetText(ActionValueName(primary, actionNum, "CommandLine"));
}
void CSettings::ActionCommandLine(bool primary, std::int32_t actionNum, const std::string& newVal) {
    Store(update_.get(), ActionValueName(primary, actionNum, "CommandLine"), newVal, "");
}

std::int32_t CSettings::ActionCount(bool primary) const {
    return GetNumber(SequenceWord(primary) + "ActionCount", 0);
}
void CSettings::ActionCount(bool primary, std::int32_t newVal) {
    Store(update_.get(), SequenceWord(primary) + "ActionCount", newVal, 0);
}

std::int32_t CSettings::AlternateSequenceDelay() const {
    // The value is 30 when unset, and storing 30 removes it.
    return GetNumber("AlternateSequenceDelay", 30);
}
void CSettings::AlternateSequenceDelay(std::int32_t newVal) {
    Store(update_.get(), "AlternateSequenceDelay", newVal, 30);
}

bool CSettings::UsePassword() const {
    return GetFlag("UsePassword");
}
void CSettings::UsePassword(bool newVal) {
    SetFlag(update_.get(), "UsePassword", newVal);
}

std::string CSettings::Password() const {
    return GetText("Password", DefaultPassword());
}
void CSettings::Password(const std::string& newVal) {
    Store(update_.get(), "Password", newVal, DefaultPassword());
}

std::string CSettings::LogLocation() const {
    return GetText("LogLocation", DefaultLogLocation());
}
void CSettings::LogLocation(const std::string& newVal) {
    Store(update_.get(), "LogLocation", newVal, DefaultLogLocation());
}

std::vector<ActionRecord> CSettings::SequenceActions(bool primary, std::int32_t count) const {
    std::vector<ActionRecord> actions;
    // A count of 0 or less gives an empty list; Launched and Failed keep their false defaults.
    for (std::int32_t k = 1; k <= count; ++k) {
        ActionRecord& action = actions.emplace_back();
        action.Name = ActionName(primary, k);
        action.Data = ActionData(primary, k);
        action.CommandLine = ActionCommandLine(primary, k);
        action.WaitFor = ActionWaitFor(primary, k);
        action.StartMinimized = ActionStartMinimized(primary, k);
        action.IsPrimary = primary;
    }
    return actions;
}

void CSettings::SequenceActions(bool primary, const std::vector<ActionRecord>& newVal) {
    // The count is written first; actions numbered above the new count keep whatever values they
    // had stored.
    ActionCount(primary, static_cast<std::int32_t>(newVal.size()));
    std::int32_t k = 0;
    for (const ActionRecord& action : newVal) {
        ++k;
        ActionName(primary, k, action.Name);
        ActionData(primary, k, action.Data);
        ActionCommandLine(primary, k, action.CommandLine);
        ActionWaitFor(primary, k, action.WaitFor);
        ActionStartMinimized(primary, k, action.StartMinimized);
    }
}

RegUpdate& CSettings::BeginUpdate() {
    // An update that is already open is replaced, and its object is destroyed without a Commit.
    update_ = std::make_unique<RegUpdate>();
    return *update_;
}

bool CSettings::CommitUpdate(SaveFailure& failure) {
    // Moved out first so that update_ is empty afterwards whether Commit succeeds or fails, and
    // later sets write at once again; with no open update the result is true.
    auto update = std::move(update_);
    return !update || update->Commit(failure);
}
