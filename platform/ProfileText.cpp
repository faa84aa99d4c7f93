/*
 * Parses and edits text made of "[section]" headers and entry lines while keeping untouched lines
 * byte for byte. ForEachLine cuts text into lines with their own ends. ProfileIndex copies the
 * first value of each lower-cased section and name into a hash map for reading. ProfileText keeps
 * views into its own copy of the text and into strings for new lines, so an edit only swaps or
 * inserts views and Text joins them again. ReadProfileValue keeps one index per path under a
 * mutex; UpdateProfileFile decodes a file, lets the caller edit its text and encodes it back.
 */
#include "platform/ProfileText.h"

#include "platform/FileStore.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace platform {
namespace {

// Appended and inserted lines end with this, as does a last line that had no end once a line
// follows it.
const char* const kLineEnd = "\r\n";

// Splits at CR LF, LF or a lone CR; calls line(text, end) for each line. The next CR and the
// next LF are each looked for again only once passed, so every byte is looked at once for each.
template <typename F> void ForEachLine(std::string_view text, F line) {
    size_t cr = text.find('\r');
    size_t lf = text.find('\n');
    size_t start = 0;
    // Text that ends in a line end gives no empty last line, and empty text gives no lines at all.
    while (start < text.size()) {
        if (cr < start)
            cr = text.find('\r', start);
        if (lf < start)
            lf = text.find('\n', start);
        size_t stop = std::min(cr, lf);
        // No line end remains, so the rest is the last line, with an empty end.
        if (stop == std::string_view::npos) {
            line(text.substr(start), std::string_view());
            return;
        }
        // A CR and an LF count as one end only when the LF comes right after; "a\r\nb\rc" gives
        // "a" ending "\r\n", "b" ending "\r" and "c" with an empty end.
        size_t endLength = stop == cr && lf == stop + 1 ? 2 : 1;
        line(text.substr(start, stop - start), text.substr(stop, endLength));
        start = stop + endLength;
    }
}

// The section name of a header line "[name]"; a header without "]" runs to the line's end.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // With no "]", substr runs to the end, so "[a" names "a"; anything after "]" is dropped, so
    // "[A] x" names "A".
    return TrimBlanks(line.substr(0, line.find(']')));
}

std::string IndexKey(std::string_view section, std::string_view name) {
    return LowerCase(section) + '\n' + LowerCase(name);
}

} // namespace

bool FitsOnOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

bool ReadsBackAsSection(std::string_view section) {
    return FitsOnOneLine(section) && section.find(']') == std::string_view::npos &&
           TrimBlanks(section) == section;
}

ProfileIndex::ProfileIndex(std::string_view text, const ProfileDialect& dialect) {
    std::unordered_set<std::string> seenSections;
    std::optional<std::string> section;
    std::string name;
    std::string_view value;
    ForEachLine(text, [&](std::string_view line, std::string_view) {
        if (auto header = SectionName(line)) {
            std::string lower = LowerCase(*header);
            // A repeated header, in any case, switches section off and its entries are skipped, so
            // that only the first section of a name is read, as in ProfileText.
            section = seenSections.insert(lower).second ? std::optional(lower) : std::nullopt;
        } else if (section && dialect.split(line, name, value)) {
            // try_emplace leaves a key that is already there, so the first entry of a name wins;
            // the value is copied, so the index does not need the text afterwards.
            values_.try_emplace(*section + '\n' + LowerCase(name), value);
        }
    });
}

std::optional<std::string_view> ProfileIndex::Find(std::string_view section,
                                                   std::string_view name) const {
    auto found = values_.find(IndexKey(section, name));
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

// source_ is declared before lines_ and so filled first; every line view points into this copy,
// not into the caller's text.
ProfileText::ProfileText(std::string_view text, const ProfileDialect& dialect)
    : source_(text), dialect_(dialect) {
    ForEachLine(source_, [this](std::string_view line, std::string_view end) {
        lines_.push_back({line, end});
    });
}

std::string_view ProfileText::Keep(std::string text) {
    // Views into added_ stay valid because emplace_back on a deque never moves its earlier
    // strings.
    return added_.emplace_back(std::move(text));
}

std::optional<ProfileText::Range> ProfileText::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto name = SectionName(lines_[i].text);
        if (!name || !SameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end].text))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

bool ProfileText::IsEntry(const Line& line, std::string_view name) const {
    std::string entryName;
    std::string_view value;
    return dialect_.split(line.text, entryName, value) && SameName(entryName, name);
}

std::optional<size_t> ProfileText::FindEntry(const Range& range, std::string_view name) const {
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (IsEntry(lines_[i], name))
            return i;
    return std::nullopt;
}

std::optional<std::string_view> ProfileText::Find(std::string_view section,
                                                  std::string_view name) const {
    auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    auto line = FindEntry(*range, name);
    if (!line)
        return std::nullopt;
    std::string entryName;
    std::string_view value;
    dialect_.split(lines_[*line].text, entryName, value);
    return value;
}

void ProfileText::Append(std::string_view text) {
    if (!lines_.empty() && lines_.back().end.empty())
        lines_.back().end = kLineEnd;
    lines_.push_back({text, kLineEnd});
}

void ProfileText::Set(std::string_view section, std::string_view name, const std::string& line) {
    auto range = FindSection(section);
    if (!range) {
        Append(Keep("[" + std::string(section) + "]"));
        Append(Keep(line));
        return;
    }
    if (auto entry = FindEntry(*range, name)) {
        lines_[*entry].text = Keep(line);
        return;
    }
    size_t at = range->end;
    // The new entry goes after the section's last non-blank line, so the blank lines before the
    // next header stay after it: for "[S]", "a=1", "", "[T]" it goes in at index 2. The loop never
    // passes the header, so at - 1 is a valid index.
    while (at > range->header + 1 && TrimBlanks(lines_[at - 1].text).empty())
        --at;
    if (lines_[at - 1].end.empty())
        lines_[at - 1].end = kLineEnd;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{Keep(line), kLineEnd});
}

bool ProfileText::Remove(std::string_view section, std::string_view name) {
    auto range = FindSection(section);
    if (!range)
        return false;
    auto first = lines_.begin() + static_cast<std::ptrdiff_t>(range->header + 1);
    auto last = lines_.begin() + static_cast<std::ptrdiff_t>(range->end);
    auto kept = std::remove_if(first, last, [&](const Line& line) { return IsEntry(line, name); });
    if (kept == last)
        return false;
    lines_.erase(kept, last);
    return true;
}

std::string ProfileText::Text() const {
    size_t size = 0;
    for (const auto& line : lines_)
        size += line.text.size() + line.end.size();
    std::string text;
    text.reserve(size);
    for (const auto& line : lines_) {
        text += line.text;
        text += line.end;
    }
    return text;
}

std::optional<std::string> ReadProfileValue(const std::string& path, const ProfileDialect& dialect,
                                            std::string_view section, std::string_view name) {
    struct Parsed {
        std::string content;
        const ProfileDialect* dialect = nullptr;
        ProfileIndex index;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Parsed> cache;

    std::string content;
    if (ReadWholeFile(path, content) != ReadResult::Ok)
        return std::nullopt;
    std::lock_guard lock(mutex);
    Parsed& parsed = cache[path];
    if (parsed.dialect != &dialect || parsed.content != content) {
        parsed.index = ProfileIndex(DecodeText(content).text, dialect);
        parsed.content = std::move(content);
        parsed.dialect = &dialect;
    }
    auto value = parsed.index.Find(section, name);
    // The value is copied while the lock is held, because the view points into the cached index,
    // which another call may rebuild.
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

bool UpdateProfileFile(const std::string& path, const std::function<bool(std::string&)>& edit,
                       std::string* reason, std::optional<mode_t> mode) {
    bool encoded = true;
    bool updated = UpdateFile(
        path,
        [&](std::string& content) {
            DecodedText file = DecodeText(content);
            if (!edit(file.text))
                return false;
            // When the decoded text does not hold all of the file's bytes, no bytes are made and
            // the change is refused rather than losing them.
            auto bytes = file.whole ? EncodeText(file.text, file.encoding) : std::nullopt;
            encoded = bytes.has_value();
            if (encoded)
                content = std::move(*bytes);
            return encoded;
        },
        reason, mode);
    // Written after UpdateFile returns, so this reason replaces any it gave.
    if (!encoded && reason)
        *reason = "the file's encoding cannot hold the change";
    return updated && encoded;
}

} // namespace platform
