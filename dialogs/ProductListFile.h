// The product list file of the action editor, "orvprod.cfg" in the program folder: written by the
// installation of the maker's products and only read here. It holds items apart by commas or
// line ends; blanks before an item are skipped, blanks after an unquoted one dropped, and an item
// in double quotes may hold commas. An item is cut at every "#" into fields: the product name,
// its program path, a default command line and a minimised flag (a number, not 0 = set); an item
// with fewer than two fields, and every empty one, is skipped. The path's tags (such as
// "<PROGRAMFILES>", in any case) are replaced by the folders, and an entry is listed only when
// its program file exists and is not empty.
#pragma once

#include "shared/ActionRecord.h"

#include <string>
#include <vector>

// The folders that the tags of a program path stand for.
struct ProductFolders {
    std::string ProgramFiles86;
    std::string ProgramFilesCommon86;
    std::string ProgramFiles64;
    std::string ProgramFilesCommon64;
};

struct ProductList {
    // The listed entries in file order, entry k for item k of the product list: Name, Data
    // (the path with its tags replaced), CommandLine and StartMinimized; WaitFor stays false.
    std::vector<ActionRecord> Products;
    // The file could not be opened or read; the entries read until then are kept.
    bool ReadFailed = false;
};

ProductList ReadProductListFile(const std::string& file, const ProductFolders& folders);

// The entries of the file's text (the reading itself, for a text already in memory).
ProductList ReadProductList(const std::string& text, const ProductFolders& folders);
