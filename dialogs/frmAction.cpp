/*
 * Runs the Action Configuration window. BuildWindow lays out two option groups, each with a
 * command line, a wait flag and a minimised flag built by BuildGroup, and wires the handlers.
 * ShowModal calls Form_Load, which reads the product list file and fills the window from the five
 * public values, then runs the window. OK goes through TakeProduct or TakeOtherProgram, copies the
 * chosen group's command line and flags into the values, and sets DataChanged. The drop-down's
 * items and mProducts.Products share one order, so an item index is also a product index.
 */
#include "dialogs/frmAction.h"

#include "dialogs/ControlEvents.h"
#include "dialogs/DialogControls.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/QtDialogTools.h"
#include "platform/Locations.h"
#include "platform/Processes.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"
#include "shared/DebugTrace.h"
#include "shared/toolkit/FileTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

using platform::qt::Twips;
using platform::qt::uHoverButton;

namespace {

// Sizes are in twips and are turned into pixels by Twips and TwipsRect. kIndent puts controls to
// the right of the 480-twip pictures at left 120 (120 + 480 = 600, then a 120 gap). kIndent +
// kGroupWidth = 6840, which matches the caption's right edge (120 + 6720).
constexpr int kClientWidth = 6960;
constexpr int kClientHeight = 6435;
constexpr int kIndent = 720;
constexpr int kGroupWidth = 6120;

// Placeholder item for an empty drop-down; it has no entry in mProducts.Products.
const char* const kNoProducts = "<No Veltrane products found in default folders>";

// Shows a 480 by 480 twip picture at left 120 and the given top; the accessible name stands in for
// the text the label lacks.
QLabel* AddPicture(QWidget* parent, const char* name, const QPixmap& picture,
                   const QString& accessibleName, int top) {
    QLabel* label = NewLabel(parent, name, "", TwipsRect(120, top, 480, 480));
    label->setPixmap(picture);
    label->setAccessibleName(accessibleName);
    return label;
}

// A special folder, with its trace line.
std::string Folder(int id, const char* traceName) {
    // The folder is written to the debug trace after its trace name, also when it comes back
    // empty.
    std::string folder = FileTools::GetSpecialFolder(id);
    WriteDebugLog(traceName + folder, 10, IndentNone);
    return folder;
}

} // namespace

// Only stores the path of the product list file; Form_Load reads the file.
frmAction::frmAction(QWidget* owner, const std::string& productListFile)
    : HoverDialog(owner), mProductListFile(productListFile) {
    BuildWindow();
}

std::string frmAction::DefaultProductListFile() {
    // Static so that it can serve as the constructor's default argument.
    return platform::JoinPath(platform::ProgramFolder(), "orvprod.cfg");
}

void frmAction::BuildWindow() {
    setObjectName("frmAction");
    setWindowTitle("Action Configuration");
    QLabel* lblCaption = NewLabel(
        this, "lblCaption",
        "After the Tests have successfully completed, Zelvane will automatically run the "
        "Application or Program specified below. You can also specify additional Command Line "
        "Options if necessary.",
        TwipsRect(120, 120, 6720, 645));
    lblCaption->setWordWrap(true);
    AddPicture(this, "picOrvanta", DialogPictures::Product(), "Veltrane / Orvanta Application",
               900);
    optORVProduct = NewOption(this, "optORVProduct", "Veltrane / Orvanta Application ",
                              TwipsRect(kIndent, 1020, 3615, 255));
    cboORVProduct = NewDropDown(this, "cboORVProduct", "Veltrane / Orvanta Application",
                                TwipsRect(kIndent, 1380, kGroupWidth, 0));
    // Product group, index 0: label at 1800, text box at 2040, flags at 2430 and 2730 (BuildGroup
    // adds 240, 630 and 930).
    BuildGroup(0, 1800);
    AddPicture(this, "picApplication", DialogPictures::Program(),
               "External Program or Batch script", 3240);
    optOther = NewOption(this, "optOther", "External Program or Batch script",
                         TwipsRect(kIndent, 3360, 3615, 255));
    lblActionName =
        NewLabel(this, "lblActionName", "Program Title:", TwipsRect(kIndent, 3720, 1500, 195));
    txtOtherName =
        NewTextBox(this, "txtOtherName", "Program Title", TwipsRect(2280, 3675, 4560, 285));
    lblActionPath =
        NewLabel(this, "lblActionPath", "Program Location:", TwipsRect(kIndent, 4110, 1500, 195));
    txtOtherPath =
        NewTextBox(this, "txtOtherPath", "Program Location", TwipsRect(2280, 4065, 4140, 285));
    cmdOtherBrowse =
        NewPictureButton(this, "cmdOtherBrowse", DialogPictures::Folder(), "",
                         TwipsRect(6465, 4020, 375, 375), "Select an executable for the Action");
    // Other-program group, index 1, placed below the title, path and browse controls.
    BuildGroup(1, 4530);
    // Cancel and the close box leave the five values as they were given.
    AddOkCancel(TwipsRect(4305, 5940, 1215, 375), TwipsRect(5625, 5940, 1215, 375),
                [this] { cmdOK_Click(); });

    // toggled fires for the button turned off as well as for the one turned on; reacting only when
    // selected runs the handler once per switch.
    connect(optORVProduct, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            optORVProduct_Click();
    });
    // Both options share one handler, because it reads both buttons and enables each group to
    // match.
    connect(optOther, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            optORVProduct_Click(); // optOther_Click
    });
    connect(cboORVProduct, &QComboBox::currentIndexChanged, this,
            [this] { cboORVProduct_Change(); });
    connect(cmdOtherBrowse, &uHoverButton::clicked, this, [this] { cmdOtherBrowse_Click(); });
    // Must follow both BuildGroup calls, since they fill the txtCommandLine pair; before them its
    // entries are null.
    for (QLineEdit* box : {txtCommandLine[0], txtCommandLine[1], txtOtherName, txtOtherPath}) {
        SelectAllOnFocus(box);
        KeepOnOneLine(box);
    }
    setFixedSize(Twips(kClientWidth), Twips(kClientHeight));
    UseDialogFont(this);
}

// A command line with its two flags.
void frmAction::BuildGroup(std::int16_t i, int top) {
    // Each control gets its design name joined with the index, so the controls of the two groups
    // differ by name.
    auto name = [i](const char* design) { return IndexedName(design, i); };
    lblCommandLineDesc[i] =
        NewLabel(this, name("lblCommandLineDesc").c_str(),
                 "Additional Command Line Options:", TwipsRect(kIndent, top, 3000, 195));
    txtCommandLine[i] =
        NewTextBox(this, name("txtCommandLine").c_str(), "Additional Command Line Options",
                   TwipsRect(kIndent, top + 240, kGroupWidth, 285));
    chkWaitForEnd[i] = NewCheckBox(this, name("chkWaitForEnd").c_str(),
                                   "Wait for this program to end before executing the next action ",
                                   TwipsRect(kIndent, top + 630, kGroupWidth, 255));
    chkStartMinimized[i] =
        NewCheckBox(this, name("chkStartMinimized").c_str(), "Start the program minimised",
                    TwipsRect(kIndent, top + 930, kGroupWidth, 255));
}

void frmAction::ShowModal() {
    Form_Load();
    exec();
}

void frmAction::SetAction(const ActionRecord& record) {
    ActionName = record.Name;
    ActionPath = record.Data;
    ActionCommandLine = record.CommandLine;
    ActionWaitFor = record.WaitFor;
    ActionStartMinimized = record.StartMinimized;
}

void frmAction::GetAction(ActionRecord& record) const {
    record.Name = ActionName;
    record.Data = ActionPath;
    record.CommandLine = ActionCommandLine;
    record.WaitFor = ActionWaitFor;
    record.StartMinimized = ActionStartMinimized;
}

// The x86 folders have no place here, so their fall-backs apply.
ProductFolders frmAction::FindFolders() const {
    ProductFolders folders;
    // When the x86 query comes back empty the plain folder is used, so ProgramFiles86 and
    // ProgramFiles64 can end up as the same path.
    folders.ProgramFiles86 = Folder(FileTools::ProgramFilesX86, "ProgramFiles86=");
    if (folders.ProgramFiles86.empty())
        folders.ProgramFiles86 = Folder(FileTools::ProgramFiles, "ProgramFiles=");
    folders.ProgramFilesCommon86 =
        Folder(FileTools::CommonProgramFilesX86, "ProgramFilesCommon86=");
    if (folders.ProgramFilesCommon86.empty())
        folders.ProgramFilesCommon86 = Folder(FileTools::CommonProgramFiles, "ProgramFilesCommon=");
    folders.ProgramFiles64 = Folder(FileTools::ProgramFiles, "ProgramFiles64=");
    folders.ProgramFilesCommon64 = Folder(FileTools::CommonProgramFiles, "ProgramFilesCommon64=");
    return folders;
}

void frmAction::Form_Load() {
    ProductFolders folders = FindFolders();
    // Reset on every load, so a Cancel after this show leaves DataChanged false.
    DataChanged = false;
    mProducts = ReadProductListFile(mProductListFile, folders);
    FillProductList();
    if (mProducts.ReadFailed)
        optORVProduct->setEnabled(false);
    // The product option is the starting choice; when this changes its state, toggled runs
    // optORVProduct_Click.
    optORVProduct->setChecked(true);
    if (!ActionPath.empty()) {
        // Paths are compared without letter case: a stored "C:\Tools\App.exe" finds a product
        // whose Data is "c:\tools\app.exe".
        QString wanted = QString::fromStdString(ActionPath).toLower();
        const auto& products = mProducts.Products;
        auto found = std::find_if(products.begin(), products.end(), [&](const ActionRecord& p) {
            return QString::fromStdString(p.Data).toLower() == wanted;
        });
        if (found != products.end()) {
            // Selecting the item runs cboORVProduct_Change, which presets group 0 from the
            // product; the stored values written at the end of this method then replace that
            // preset.
            cboORVProduct->setCurrentIndex(static_cast<int>(found - products.begin()));
            optORVProduct->setChecked(true);
        } else {
            // A path that names no listed product is shown as another program, with its stored
            // title.
            optOther->setChecked(true);
            txtOtherName->setText(QString::fromStdString(ActionName));
            txtOtherPath->setText(QString::fromStdString(ActionPath));
        }
    }
    // With no products the other option is forced and the placeholder is shown. It sits past the
    // end of the empty mProducts.Products, so cboORVProduct_Change ignores it.
    if (cboORVProduct->count() == 0) {
        optOther->setChecked(true);
        optORVProduct->setEnabled(false);
        cboORVProduct->addItem(kNoProducts);
        cboORVProduct->setCurrentIndex(0);
    }
    // The group is read only after the options have settled, so the stored command line and flags
    // go to the selected group: 0 for a matched product or an empty path with products listed,
    // else 1.
    int group = Group();
    txtCommandLine[group]->setText(QString::fromStdString(ActionCommandLine));
    chkWaitForEnd[group]->setChecked(ActionWaitFor);
    chkStartMinimized[group]->setChecked(ActionStartMinimized);
}

// Filling the list chooses no product, so no preset reaches the product group.
void frmAction::FillProductList() {
    // Without the blocker, adding items could move the current index and fire
    // cboORVProduct_Change; the blocker lets go when the method returns.
    QSignalBlocker quiet(cboORVProduct);
    for (const ActionRecord& product : mProducts.Products)
        cboORVProduct->addItem(QString::fromStdString(product.Name));
    cboORVProduct->setCurrentIndex(-1);
}

int frmAction::Group() const {
    return optORVProduct->isChecked() ? 0 : 1;
}

// The values of the group that is not chosen stay as they are.
void frmAction::optORVProduct_Click() {
    bool product = optORVProduct->isChecked();
    bool other = optOther->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{cboORVProduct, lblCommandLineDesc[0], txtCommandLine[0],
                                         chkWaitForEnd[0], chkStartMinimized[0]})
        control->setEnabled(product);
    for (QWidget* control : std::initializer_list<QWidget*>{
             lblCommandLineDesc[1], txtCommandLine[1], chkWaitForEnd[1], chkStartMinimized[1],
             lblActionName, lblActionPath, txtOtherName, txtOtherPath, cmdOtherBrowse})
        control->setEnabled(other);
}

// The chosen product's default command line and minimised flag.
void frmAction::cboORVProduct_Change() {
    int chosen = cboORVProduct->currentIndex();
    // Ignores having no selection (-1) and the placeholder, whose index 0 lies past an empty
    // product list.
    if (chosen < 0 || chosen >= static_cast<int>(mProducts.Products.size()))
        return;
    const ActionRecord& product = mProducts.Products[static_cast<size_t>(chosen)];
    txtCommandLine[0]->setText(QString::fromStdString(product.CommandLine));
    // The wait flag gets no preset and keeps its state.
    chkStartMinimized[0]->setChecked(product.StartMinimized);
}

void frmAction::cmdOtherBrowse_Click() {
    // The filter is built with its length, 18, because it holds NUL characters at which a plain C
    // string would end. The dialog starts at the path already typed.
    std::string chosen =
        DialogTools::ShowOpenDialog(this, "", 0, std::string("All Executables\0*\0", 18),
                                    txtOtherPath->text().toStdString(), "",
                                    DialogTools::OFN_EXPLORER | DialogTools::OFN_FILEMUSTEXIST |
                                        DialogTools::OFN_EXECUTABLESONLY,
                                    "Select an executable for the Action");
    // An empty result leaves the typed path as it was.
    if (!chosen.empty())
        txtOtherPath->setText(QString::fromStdString(chosen));
}

void frmAction::cmdOK_Click() {
    // On a refusal the window stays open; both helpers change ActionName and ActionPath only when
    // they succeed.
    if (!(optORVProduct->isChecked() ? TakeProduct() : TakeOtherProgram()))
        return;
    int group = Group();
    // Only the selected group is stored, and the command line without surrounding blanks; the
    // other group's entries are dropped.
    ActionCommandLine = Trimmed(txtCommandLine[group]);
    ActionWaitFor = chkWaitForEnd[group]->isChecked();
    ActionStartMinimized = chkStartMinimized[group]->isChecked();
    // accept ends exec, and DataChanged tells the caller to read the values.
    DataChanged = true;
    accept();
}

bool frmAction::TakeProduct() {
    int chosen = cboORVProduct->currentIndex();
    if (chosen < 0) {
        Complain("You must choose a Veltrane/Orvanta Application from the list!", cboORVProduct);
        return false;
    }
    // The name is the item's text, and the path is the Data of the product at the same index.
    ActionName = cboORVProduct->itemText(chosen).toStdString();
    ActionPath = mProducts.Products[static_cast<size_t>(chosen)].Data;
    return true;
}

// The path must name a program file; the title defaults to its file name. The path is checked
// as it is stored, without the blanks around it: a Linux file name may end in a blank, so the
// path as typed could name another file than the one stored. A name without a folder is looked
// for on the PATH, as starting the action does, and is stored as typed.
bool frmAction::TakeOtherProgram() {
    std::string path = Trimmed(txtOtherPath);
    if (path.empty()) {
        Complain("You must choose a Program to run!", txtOtherPath);
        return false;
    }
    // FindProgram resolves the path; a size of zero or less is refused.
    if (FileTools::GetFileSize(platform::FindProgram(path)) <= 0) {
        Complain("The Program you have entered cannot be found!", txtOtherPath);
        return false;
    }
    if (Trimmed(txtOtherName).empty())
        txtOtherName->setText(QString::fromStdString(FileTools::GetFileName(path)));
    ActionName = Trimmed(txtOtherName);
    ActionPath = path;
    return true;
}
