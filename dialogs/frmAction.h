// frmAction: the modal window "Action Configuration", in which the user enters or changes one
// action: one of the maker's products found installed (from the product list file orvprod.cfg
// in the program folder) or any other program by its path, with a command line and the wait and
// minimised flags. The caller sets the five public values (or SetAction), calls ShowModal, and
// reads DataChanged; when it is true, GetAction hands the entry over. The values belong to the
// object and keep what the window left in them after it has closed. The product group uses index 0
// of the paired controls, the other-program group index 1.
#pragma once

#include "dialogs/HoverDialog.h"
#include "dialogs/ProductListFile.h"
#include "shared/ActionRecord.h"

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace platform::qt {
class uHoverButton;
}

class frmAction : public HoverDialog {
    Q_OBJECT
public:
    // The product list file is orvprod.cfg in the program folder unless another is named.
    explicit frmAction(QWidget* owner,
                       const std::string& productListFile = DefaultProductListFile());
    static std::string DefaultProductListFile();

    std::string ActionName;
    std::string ActionPath;
    std::string ActionCommandLine;
    bool ActionWaitFor = false;
    bool ActionStartMinimized = false;
    bool DataChanged = false; // true only after OK accepted the entry

    // Loads the window from the five values and shows it modally, until OK, Cancel or the close
    // box (which counts as Cancel).
    void ShowModal();
    // Sets the five values from the record's Name, Data, CommandLine, WaitFor and
    // StartMinimized.
    void SetAction(const ActionRecord& record);
    // Copies the five values into the record's Name, Data, CommandLine, WaitFor and
    // StartMinimized; its other fields are left alone.
    void GetAction(ActionRecord& record) const;

private:
    template <typename Control> using Pair = std::array<Control*, 2>;

    void BuildWindow();
    void BuildGroup(std::int16_t index, int top);
    void Form_Load();
    ProductFolders FindFolders() const;
    void FillProductList();
    void optORVProduct_Click();
    void cboORVProduct_Change();
    void cmdOtherBrowse_Click();
    void cmdOK_Click();
    bool TakeProduct();
    bool TakeOtherProgram();
    int Group() const; // 0 with the product option selected, else 1

    std::string mProductListFile;
    ProductList mProducts;

    QRadioButton* optORVProduct = nullptr;
    QComboBox* cboORVProduct = nullptr;
    QRadioButton* optOther = nullptr;
    QLabel* lblActionName = nullptr;
    QLineEdit* txtOtherName = nullptr;
    QLabel* lblActionPath = nullptr;
    QLineEdit* txtOtherPath = nullptr;
    platform::qt::uHoverButton* cmdOtherBrowse = nullptr;
    Pair<QLabel> lblCommandLineDesc{};
    Pair<QLineEdit> txtCommandLine{};
    Pair<QCheckBox> chkWaitForEnd{};
    Pair<QCheckBox> chkStartMinimized{};
};
