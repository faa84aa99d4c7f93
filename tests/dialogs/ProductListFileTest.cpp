// The product list file of the action editor, read from small texts against a planted program
// folder: items, quoting, fields, tags and the existence check.
#include "dialogs/ProductListFile.h"
#include "tests/support/RootFixture.h"

#include <gmock/gmock.h>
#include <tuple>

namespace {

// Plants programs under opt so the product list's tags resolve inside the test's root.
class ProductListFile : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        WriteFile(At("opt/Veltrane/desk"), "program");
        WriteFile(At("opt/common/Shared/tool"), "program");
        // The nested path repeats At("opt") inside itself, so one line can prove that each tag in
        // it is replaced.
        WriteFile(At("opt/twice" + At("opt") + "/desk"), "program");
        // An empty program file, which the list must skip just as it skips one that is missing.
        WriteFile(At("opt/empty"), "");
        // The expected entries show how the four folders serve the tags: <PROGRAMFILES>,
        // <programfiles64> and <PROGRAMFILES86> resolve under opt, and <PROGRAMFILESCOMMON> and
        // <ProgramFilesCommon64> under opt/common.
        folders_ = {At("opt"), At("opt/common"), At("opt"), At("opt/common")};
    }

    // Name, path, command line and minimised flag of each listed entry.
    using Entry = std::tuple<std::string, std::string, std::string, bool>;
    // Flattens each record into a tuple so whole lists compare in one EXPECT_EQ. The program's
    // path is held in Data.
    static std::vector<Entry> Entries(const ProductList& list) {
        std::vector<Entry> entries;
        for (const ActionRecord& product : list.Products)
            entries.emplace_back(product.Name, product.Data, product.CommandLine,
                                 product.StartMinimized);
        return entries;
    }

    ProductFolders folders_;
};

TEST_F(ProductListFile, ReadsItemsFieldsAndTags) {
    std::string desk = At("opt/Veltrane/desk");
    std::string tool = At("opt/common/Shared/tool");
    struct Case {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
    };
    // Worked examples: "##2 " gives a minimised entry and "##yes" does not.
    // "Twice#<programfiles64>/twice<PROGRAMFILES86>/desk" expands both tags to opt. A path without
    // a tag, like "Veltrane/desk", is not listed.
    for (const Case& c : {
             Case{"all four fields",
                  "Desk#<PROGRAMFILES>/Veltrane/desk#--front#1\n",
                  {{"Desk", desk, "--front", true}}},
             Case{"an item without # and an empty line are skipped",
                  "no fields here\n\n  \nDesk#<PROGRAMFILES>/Veltrane/desk",
                  {{"Desk", desk, "", false}}},
             Case{"a comma before the first # splits off an item without fields",
                  "Orvanta, Desk#<PROGRAMFILES>/Veltrane/desk",
                  {{"Desk", desk, "", false}}},
             Case{"a quoted item holds commas; text after its quote is dropped",
                  "  \"Desk, Pro#<PROGRAMFILES>/Veltrane/desk#-a,b\" "
                  "ignored,Tool#<PROGRAMFILESCOMMON>/Shared/tool",
                  {{"Desk, Pro", desk, "-a,b", false}, {"Tool", tool, "", false}}},
             Case{"blanks after an unquoted item and CR LF line ends are dropped",
                  "Desk#<PROGRAMFILES>/Veltrane/desk#-x  "
                  "\r\nTool#<ProgramFilesCommon64>/Shared/tool\r\n",
                  {{"Desk", desk, "-x", false}, {"Tool", tool, "", false}}},
             Case{"tags in any case, each place replaced",
                  "Twice#<programfiles64>/twice<PROGRAMFILES86>/desk",
                  {{"Twice", At("opt/twice" + At("opt") + "/desk"), "", false}}},
             Case{"an empty or missing program is not listed",
                  "Empty#<PROGRAMFILES>/empty\nGone#<PROGRAMFILES>/gone\nNo tag#Veltrane/desk",
                  {}},
             Case{"the minimised flag is the number the fourth field begins with",
                  "A#" + desk + "##0\nB#" + desk + "##yes\nC#" + desk + "##2 \nD#" + desk +
                      "#-c#1#more#fields\nE#" + desk + "#",
                  {{"A", desk, "", false},
                   {"B", desk, "", false},
                   {"C", desk, "", true},
                   {"D", desk, "-c", true},
                   {"E", desk, "", false}}},
         }) {
        ProductList list = ReadProductList(c.text, folders_);
        EXPECT_EQ(Entries(list), c.entries) << c.name;
    }
}

TEST_F(ProductListFile, AFileThatCannotBeReadListsNothing) {
    // A missing file and a folder both count as failed reads. A readable file with one valid line
    // gives one product.
    EXPECT_TRUE(ReadProductListFile(At("missing/orvprod.cfg"), folders_).ReadFailed);
    EXPECT_TRUE(ReadProductListFile(At("opt"), folders_).ReadFailed);
    WriteFile(At("orvprod.cfg"), "Desk#<PROGRAMFILES>/Veltrane/desk\n");
    ProductList list = ReadProductListFile(At("orvprod.cfg"), folders_);
    EXPECT_FALSE(list.ReadFailed);
    EXPECT_EQ(list.Products.size(), 1u);
}

} // namespace
