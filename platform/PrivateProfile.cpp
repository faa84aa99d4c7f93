/*
 * Reads and writes INI files through ProfileText with the kIni dialect. A read looks the value up
 * with ReadProfileValue and strips one pair of matching quotes. A write first checks that every
 * edit can be stored, then applies all edits inside one UpdateProfileFile callback on the file's
 * content. The callback replaces the content only when an edit changed it, and Stored quotes
 * values so that they read back unchanged.
 */
#include "platform/PrivateProfile.h"

#include "platform/ProfileText.h"

#include <algorithm>
#include <charconv>

namespace platform {
namespace {

// The line is split at its first '=', so a value may hold '=' but a name cannot. For example, " a
// = b=c " gives name "a" and value "b=c". A line without '=' is not an entry.
bool SplitIniEntry(std::string_view line, std::string& name, std::string_view& value) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = TrimBlanks(line.substr(0, equals));
    value = TrimBlanks(line.substr(equals + 1));
    return true;
}

const ProfileDialect kIni{SplitIniEntry};

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// Only one pair of quotes is removed, and only when both ends have the same quote character:
// "\"x\"" gives x, while "'x\"" stays as it is.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A value that reading would change (outer blanks, or outer quotes) is written in quotes.
std::string Stored(const std::string& value) {
    // For example, " x" is written as "\" x\"", and "'a'" as "\"'a'\"". Reading either back
    // through Unquoted gives exactly the value that was written.
    if (TrimBlanks(value) != value || Unquoted(value) != value)
        return '"' + value + '"';
    return value;
}

// Names that read back as they are written: a key with "=" in it, or one that begins with "["
// (which reads as a section header), could never be read or removed again.
bool ValidNames(const std::string& section, const std::string& key) {
    return ReadsBackAsSection(section) && FitsOnOneLine(key) &&
           key.find('=') == std::string::npos && !key.starts_with('[') &&
           !TrimBlanks(key).empty() && TrimBlanks(key) == key;
}

bool Storable(const ProfileEdit& edit) {
    return ValidNames(edit.section, edit.key) && (!edit.value || FitsOnOneLine(*edit.value));
}

// Makes one write or removal in the text; false when the text already reads that way.
bool Apply(ProfileText& text, const ProfileEdit& edit) {
    if (!edit.value)
        return text.Remove(edit.section, edit.key);
    // Comparing the unquoted current value to the new one leaves the line alone when it already
    // reads that way, so an edit that repeats a value does not count as a change.
    auto current = text.Find(edit.section, edit.key);
    if (current && Unquoted(*current) == *edit.value)
        return false;
    text.Set(edit.section, edit.key, edit.key + "=" + Stored(*edit.value));
    return true;
}

} // namespace

const ProfileDialect& IniDialect() {
    return kIni;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file) {
    auto value = ReadProfileValue(file, kIni, section, key);
    return value ? std::string(Unquoted(*value)) : defaultValue;
}

std::int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                                  std::int32_t defaultValue, const std::string& file) {
    // Reading with an empty default makes an absent key and an empty value both return
    // defaultValue.
    std::string text = GetPrivateProfileString(section, key, "", file);
    if (text.empty())
        return defaultValue;
    std::string_view digits = TrimBlanks(text);
    bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    std::uint32_t magnitude = 0;
    // from_chars stops at the first character that is not a digit and leaves magnitude at 0 when
    // none leads. So "12abc" gives 12, and "abc" gives 0 rather than the default. "-5" becomes 0u
    // - 5, which the cast turns back into -5.
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    ProfileText profile(text, kIni); // holds the text that the value is a view of
    auto value = profile.Find(section, key);
    return value ? std::optional<std::string>(Unquoted(*value)) : std::nullopt;
}

int WritePrivateProfileString(const std::string& section, const std::string& key,
                              const std::optional<std::string>& value, const std::string& file) {
    return WritePrivateProfileEdits({{section, key, value}}, file);
}

int WritePrivateProfileEdits(const std::vector<ProfileEdit>& edits, const std::string& file,
                             std::string* reason, std::optional<mode_t> mode) {
    // Every edit is checked before the file is opened, so one unstorable name or value leaves the
    // whole file untouched.
    if (!std::all_of(edits.begin(), edits.end(), Storable)) {
        if (reason)
            *reason = "a name or value that the file cannot hold";
        return 0;
    }
    return UpdateProfileFile(
        file,
        [&](std::string& content) {
            ProfileText text(content, kIni);
            bool changed = false;
            for (const ProfileEdit& edit : edits)
                changed = Apply(text, edit) || changed;
            if (changed)
                content = text.Text();
            return changed;
        },
        reason, mode);
}

} // namespace platform
