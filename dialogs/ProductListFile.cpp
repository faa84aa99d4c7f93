/*
 * Parses the product list text into action records. NextItem cuts the text into items at commas or
 * line ends, honouring double quotes. Fields cuts each item at every "#", and AddEntry builds an
 * ActionRecord from the fields after ReplaceTags has swapped the folder tags in the path. Each
 * item is parsed on its own; ReadProductListFile only adds reading the file and flagging a failed
 * read.
 */
#include "dialogs/ProductListFile.h"

#include "platform/FileStore.h"
#include "platform/Text.h"
#include "shared/toolkit/FileTools.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The item that begins at position at (blanks before it skipped); at ends after the comma or the
// line end that closes it. Text after an item's closing quote up to that comma is dropped.
std::string NextItem(const std::string& text, size_t& at) {
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool quoted = at < text.size() && text[at] == '"';
    size_t start = quoted ? at + 1 : at;
    // A quoted item without its closing quote runs to the end of the text; for an unquoted item
    // the search for the ending comma starts at the item itself.
    size_t close = quoted ? std::min(text.find('"', start), text.size()) : start;
    size_t end = std::min(text.find_first_of(",\n", close), text.size());
    std::string item = text.substr(start, (quoted ? close : end) - start);
    while (!quoted && !item.empty() && (IsBlank(item.back()) || item.back() == '\r'))
        item.pop_back();
    // end + 1 steps past the comma or newline, or one beyond the end of the text, which ends the
    // caller's loop.
    at = end + 1;
    return item;
}

std::vector<std::string> Fields(const std::string& item) {
    std::vector<std::string> fields;
    std::istringstream in(item);
    for (std::string field; std::getline(in, field, '#');)
        fields.push_back(field);
    // getline yields no field after a final "#", so "Tool#/p#" would give only two fields without
    // this step; with it the item gives three, the last empty.
    if (item.ends_with('#'))
        fields.emplace_back();
    return fields;
}

// Replaces every occurrence of the tag, without regard to case.
void ReplaceTag(std::string& path, std::string_view tag, const std::string& folder) {
    for (size_t at = 0; at + tag.size() <= path.size();) {
        if (platform::SameName(std::string_view(path).substr(at, tag.size()), tag)) {
            path.replace(at, tag.size(), folder);
            // Skipping over the inserted folder keeps a folder that happens to contain a tag from
            // being replaced again.
            at += folder.size();
        } else {
            ++at;
        }
    }
}

std::string ReplaceTags(std::string path, const ProductFolders& folders) {
    // Each tag ends in ">", so no tag is a prefix of another and the order of this list does not
    // matter; the tags without a number stand for the 86 folders.
    for (const auto& [tag, folder] : {std::pair{"<PROGRAMFILES>", &folders.ProgramFiles86},
                                      {"<PROGRAMFILES86>", &folders.ProgramFiles86},
                                      {"<PROGRAMFILES64>", &folders.ProgramFiles64},
                                      {"<PROGRAMFILESCOMMON>", &folders.ProgramFilesCommon86},
                                      {"<PROGRAMFILESCOMMON86>", &folders.ProgramFilesCommon86},
                                      {"<PROGRAMFILESCOMMON64>", &folders.ProgramFilesCommon64}})
        ReplaceTag(path, tag, *folder);
    return path;
}

void AddEntry(ProductList& list, const std::string& item, const ProductFolders& folders) {
    auto fields = Fields(item);
    if (fields.size() < 2)
        return;
    ActionRecord product;
    product.Name = fields[0];
    product.Data = ReplaceTags(fields[1], folders);
    if (fields.size() > 2)
        product.CommandLine = fields[2];
    product.StartMinimized = fields.size() > 3 && platform::LeadingNumber(fields[3]) != 0;
    if (FileTools::GetFileSize(product.Data) <= 0)
        return;
    list.Products.push_back(std::move(product));
}

} // namespace

ProductList ReadProductList(const std::string& text, const ProductFolders& folders) {
    ProductList list;
    for (size_t at = 0; at < text.size();)
        if (std::string item = NextItem(text, at); !item.empty())
            AddEntry(list, item, folders);
    return list;
}

ProductList ReadProductListFile(const std::string& file, const ProductFolders& folders) {
    std::string text;
    bool read = platform::ReadWholeFile(file, text) == platform::ReadResult::Ok;
    ProductList list = ReadProductList(text, folders);
    list.ReadFailed = !read;
    return list;
}
