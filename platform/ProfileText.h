// Line-oriented text files made of "[section]" header lines and entry lines: the private
// profile (INI) files and the registry hive files share this shape and differ only in how an
// entry line names its value. Untouched lines are kept byte for byte, with their own line ends.
#pragma once

#include "platform/Text.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace platform {

struct ProfileDialect {
    // Splits an entry line into its name and its raw value text; false for any other line.
    bool (*split)(std::string_view line, std::string& name, std::string_view& value);
};

// True when the text holds no line end, so that it fits on one line of a profile text.
bool FitsOnOneLine(std::string_view text);

// True when a section of that name reads back as the same name from its header line: on one
// line, without "]", and without outer blanks, which reading a header drops.
bool ReadsBackAsSection(std::string_view section);

// The values of a profile text by section and name, found as ProfileText::Find finds them but in
// constant time: built in one pass over the text, for reading.
class ProfileIndex {
public:
    ProfileIndex() = default;
    ProfileIndex(std::string_view text, const ProfileDialect& dialect);

    // The raw value of the first entry of that name in the first section of that name.
    std::optional<std::string_view> Find(std::string_view section, std::string_view name) const;

private:
    std::unordered_map<std::string, std::string> values_; // by lower-case "section\nname"
};

// An editable profile text. Sections and entries are looked up in the first section of a name;
// entries before the first header belong to no section and are never found.
class ProfileText {
public:
    ProfileText(std::string_view text, const ProfileDialect& dialect);

    // The raw value of the first entry of that name in the section.
    std::optional<std::string_view> Find(std::string_view section, std::string_view name) const;
    // Replaces the first entry of that name with the line, or adds it at the end of the
    // section, or adds the section at the end of the text.
    void Set(std::string_view section, std::string_view name, const std::string& line);
    // Removes every entry of that name from the section; false when there was none.
    bool Remove(std::string_view section, std::string_view name);

    std::string Text() const;

private:
    struct Line {
        std::string_view text;
        std::string_view end;
    };
    struct Range {
        size_t header;
        size_t end;
    };
    std::optional<Range> FindSection(std::string_view section) const;
    bool IsEntry(const Line& line, std::string_view name) const;
    std::optional<size_t> FindEntry(const Range& range, std::string_view name) const;
    void Append(std::string_view text);
    std::string_view Keep(std::string text);

    std::string source_;
    std::deque<std::string> added_; // the text of new and changed lines
    std::vector<Line> lines_;
    const ProfileDialect& dialect_;
};

// Looks up one value of a profile file as it stands on disk at the time of the call: in its text,
// which is its bytes after any byte-order mark, a UTF-16 file's as UTF-8 (platform/TextEncoding.h).
// The file is read whole on every call; its parsed form is kept and reused only while the bytes
// are the same.
std::optional<std::string> ReadProfileValue(const std::string& path, const ProfileDialect& dialect,
                                            std::string_view section, std::string_view name);

// Changes a profile file as platform::UpdateFile does, edit changing the file's text, which is
// written back in the file's own encoding, mark and all. False, the file left alone, when the
// changed text cannot be written so: a UTF-16 file with bytes that read as no character (they
// would be lost), or a new name or value that is not valid UTF-8 for a UTF-16 file; reason,
// when given, then receives why. mode, when given, is the mode the file gets.
bool UpdateProfileFile(const std::string& path, const std::function<bool(std::string&)>& edit,
                       std::string* reason = nullptr, std::optional<mode_t> mode = std::nullopt);

} // namespace platform
