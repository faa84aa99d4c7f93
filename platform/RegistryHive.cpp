/*
 * Keeps registry values in one text hive file per root, read and edited through ProfileText with a
 * dialect whose entry lines are a quoted name, or "@" for the empty name, then "=" and the value.
 * A key's section is the root's name joined to the sub-key by a backslash. Reads go through the
 * cached ReadProfileValue and ask SystemRegistryValue when the hive has no such entry; writes
 * check that the key, name and text fit on header and entry lines, then edit the file through
 * UpdateProfileFile.
 */
#include "platform/RegistryHive.h"

#include "platform/FileStore.h"
#include "platform/Locations.h"
#include "platform/ProfileText.h"
#include "platform/SystemRegistry.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace platform {
namespace {

const char* const kHeader = "REGEDIT4";

// Reads a quoted text with \\ and \" escapes; text starts at the opening quote.
std::optional<std::string> ReadQuoted(std::string_view text, size_t& end) {
    std::string result;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            end = i + 1;
            return result;
        }
        // A backslash takes the next character as it is; a backslash at the very end is kept. The
        // text "a\"b" in quotes reads as a"b with end just past the closing quote.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return std::nullopt;
}

std::string Quoted(const std::string& text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    return result + '"';
}

bool SplitRegEntry(std::string_view line, std::string& name, std::string_view& value) {
    line = TrimBlanks(line);
    size_t end = 0;
    if (line.starts_with('@')) {
        // "@" is the key's default value, which has the empty name.
        name.clear();
        end = 1;
    } else if (line.starts_with('"')) {
        auto quoted = ReadQuoted(line, end);
        if (!quoted)
            return false;
        name = std::move(*quoted);
    } else {
        return false;
    }
    std::string_view rest = TrimBlanks(line.substr(end));
    if (!rest.starts_with('='))
        return false;
    value = TrimBlanks(rest.substr(1));
    return true;
}

const ProfileDialect kReg{SplitRegEntry};

std::optional<RegistryValue> ParseValue(std::string_view raw) {
    RegistryValue value;
    if (raw.starts_with('"')) {
        size_t end = 0;
        auto text = ReadQuoted(raw, end);
        if (!text)
            return std::nullopt;
        value.text = std::move(*text);
        return value;
    }
    if (!raw.starts_with("dword:"))
        return std::nullopt;
    raw.remove_prefix(6);
    auto [ptr, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value.number, 16);
    // Accepts one to eight hex digits and nothing else: "dword:0000000a" gives 10, "dword:" alone
    // fails in from_chars, and nine digits fail even when they fit.
    if (error != std::errc() || ptr != raw.data() + raw.size() || raw.size() > 8)
        return std::nullopt;
    value.isNumber = true;
    return value;
}

std::string FormatValue(const RegistryValue& value) {
    if (!value.isNumber)
        return Quoted(value.text);
    // Eight zero-padded hex digits and the NUL: 10 is written as "0000000a".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", value.number);
    return std::string("dword:") + digits;
}

std::optional<std::string> HivePath(std::uint32_t root) {
    if (root == HKEY_LOCAL_MACHINE)
        return LocalMachineHivePath();
    if (root == HKEY_CURRENT_USER)
        return CurrentUserHivePath();
    return std::nullopt;
}

std::string KeyPath(std::uint32_t root, std::string subKey) {
    while (subKey.ends_with('\\'))
        subKey.pop_back();
    return subKey.empty() ? RootKeyName(root) : RootKeyName(root) + "\\" + subKey;
}

// A key whose section header reads back as written: the sub-key and the section it makes.
bool ValidKey(const std::string& subKey, const std::string& section) {
    // Both are checked: a leading blank of the sub-key sits inside the section after the root's
    // name, while "Key \" shows its trailing blank only once KeyPath drops the backslash.
    return ReadsBackAsSection(subKey) && ReadsBackAsSection(section);
}

} // namespace

std::string RootKeyName(std::uint32_t root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    default:
        return std::to_string(root);
    }
}

std::optional<RegistryValue> ReadRegistryValue(std::uint32_t root, const std::string& subKey,
                                               const std::string& name) {
    auto path = HivePath(root);
    if (!path)
        return std::nullopt;
    // A missing file or entry falls back to the system; an entry that is present but does not
    // parse gives nothing.
    auto raw = ReadProfileValue(*path, kReg, KeyPath(root, subKey), name);
    if (!raw)
        return SystemRegistryValue(root, subKey, name);
    return ParseValue(*raw);
}

bool WriteRegistryValue(std::uint32_t root, const std::string& subKey, const std::string& name,
                        const std::optional<RegistryValue>& value) {
    auto path = HivePath(root);
    std::string section = KeyPath(root, subKey);
    if (!path || !ValidKey(subKey, section) || !FitsOnOneLine(name) ||
        (value && !FitsOnOneLine(value->text)))
        return false;
    MakeFolder(std::filesystem::path(*path).parent_path());
    return UpdateProfileFile(*path, [&](std::string& content) {
        // An empty or missing hive starts with the header and a blank line.
        if (content.empty())
            content = std::string(kHeader) + "\r\n\r\n";
        ProfileText text(content, kReg);
        if (value) {
            std::string formatted = FormatValue(*value);
            // Compares raw text, so "dword:A" differs from the formatted "dword:0000000a" and is
            // rewritten; an equal value leaves the file unwritten.
            if (text.Find(section, name) == formatted)
                return false;
            text.Set(section, name, (name.empty() ? "@" : Quoted(name)) + "=" + formatted);
        } else if (!text.Remove(section, name)) {
            return false;
        }
        content = text.Text();
        return true;
    });
}

} // namespace platform
