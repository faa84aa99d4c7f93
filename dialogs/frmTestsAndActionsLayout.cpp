// The Tests and Actions dialog's window: its controls, laid out in twips, and the connection of
// their events to the handlers.
#include "dialogs/ControlEvents.h"
#include "dialogs/DialogControls.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/frmTestsAndActions.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

using platform::qt::Twips;
using platform::qt::uHoverButton;

namespace {

// The client area is fixed at this size at the end of BuildWindow. It leaves a 120-twip margin on
// each side: the alternate panel starts at 120 + 4440 = 4560 and, being 4335 wide, ends at 8895,
// which is 120 short of 9015.
constexpr int kClientWidth = 9015;
constexpr int kClientHeight = 8280;
// Both panels use the same inner coordinates, and only the panel's left edge moves by this step.
// The primary panel ends at 4455, so the alternate panel begins 105 twips later, at 4560.
constexpr int kSequenceStep = 4440; // from the primary panel's left edge to the alternate's
// Check boxes sit at kBoxLeft inside the Tests frame. A field that has its own row under its check
// box is indented to kFieldLeft.
constexpr int kBoxLeft = 180;
constexpr int kFieldLeft = 720;
constexpr int kFieldHeight = 285;
// Each action button is 330 tall, so this step leaves 30 twips between buttons. The five tops run
// 300, 660, 1020, 1380 and 1740, and the last button ends at 2070, inside the list's bottom at 300
// + 1785 = 2085.
constexpr int kActionButtonStep = 360;

const char* const kSqlHint = "Enter the SQLSERVER\\InstanceName to wait for";

} // namespace

// The check box is created after the primary panel but before the alternate one, so the later
// alternate panel would paint over it; raise() puts it back on top. Handlers are connected only
// after both sequences and the OK and Cancel buttons exist, because each connect needs the
// control's pointer.
void frmTestsAndActions::BuildWindow() {
    setObjectName("frmTestsAndActions");
    setWindowTitle("Zelvane - Tests and Actions");
    BuildSequence(0);
    chkEnableAlternate = NewCheckBox(this, "chkEnableAlternate", "Enable Alternate Sequence",
                                     TwipsRect(4680, 120, 2295, 195));
    // Filling the box's background keeps the alternate panel's frame line from showing through its
    // text.
    chkEnableAlternate->setAutoFillBackground(true);
    BuildSequence(1);
    chkEnableAlternate->raise(); // stands on the alternate panel's top edge
    // Of the two buttons that AddOkCancel returns, only the first, OK, is kept.
    cmdOK = AddOkCancel(
                TwipsRect(6300, 7800, 1215, 375), TwipsRect(7620, 7800, 1215, 375),
                [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); })
                .first;
    for (std::int16_t i : {0, 1})
        ConnectHandlers(i);
    // toggled also fires when code sets the box, so loading its value runs
    // chkEnableAlternate_Click as well.
    connect(chkEnableAlternate, &QCheckBox::toggled, this, [this] { chkEnableAlternate_Click(); });
    setFixedSize(Twips(kClientWidth), Twips(kClientHeight));
    UseDialogFont(this);
}

void frmTestsAndActions::BuildSequence(std::int16_t i) {
    // The alternate panel gets no caption because chkEnableAlternate stands on its top edge
    // instead. Its accessible name still tells it apart from the primary panel for screen readers.
    fraPrimary[i] =
        NewFrame(this, IndexedName("fraPrimary", i).c_str(), i == 0 ? "Primary Sequence" : "",
                 TwipsRect(120 + i * kSequenceStep, 120, 4335, 7575));
    if (i == 1)
        fraPrimary[i]->setAccessibleName("Alternate Sequence");
    // Inside the panel's height of 7575, Tests spans 300 to 5115 and Actions spans 5160 to 7455.
    fraTests[i] = NewFrame(fraPrimary[i], IndexedName("fraTests", i).c_str(), "Tests",
                           TwipsRect(120, 300, 4095, 4815));
    BuildTests(i, fraTests[i]);
    fraActions[i] = NewFrame(fraPrimary[i], IndexedName("fraActions", i).c_str(), "Actions",
                             TwipsRect(120, 5160, 4095, 2295));
    BuildActions(i, fraActions[i]);
}

// The seven test rows, top to bottom.
void frmTestsAndActions::BuildTests(std::int16_t i, QWidget* frame) {
    // Each object name is built from the control's design name and the sequence index, so the
    // controls of the two sequences keep distinct names.
    auto name = [i](const char* design) { return IndexedName(design, i); };
    chkPing[i] = NewCheckBox(frame, name("chkPing").c_str(),
                             "Ping a network address:", TwipsRect(kBoxLeft, 300, 2055, 195));
    txtPingServer[i] = NewTextBox(frame, name("txtPingServer").c_str(), "Network address",
                                  TwipsRect(2280, 300, 1635, kFieldHeight));
    chkTime[i] = NewCheckBox(frame, name("chkTime").c_str(),
                             "Wait for number of seconds:", TwipsRect(kBoxLeft, 660, 2415, 195));
    txtTime[i] = NewTextBox(frame, name("txtTime").c_str(), "Number of seconds",
                            TwipsRect(2580, 660, 1335, kFieldHeight));
    // Four digits cap the wait at 9999 seconds.
    txtTime[i]->setMaxLength(4);
    chkSQLServer[i] = NewCheckBox(
        frame, name("chkSQLServer").c_str(),
        "Wait for a SQL Server to become available:", TwipsRect(kBoxLeft, 1140, 3495, 195));
    txtSQLServer[i] = NewTextBox(frame, name("txtSQLServer").c_str(), "SQL Server instance",
                                 TwipsRect(kFieldLeft, 1380, 2775, kFieldHeight));
    txtSQLServer[i]->setReadOnly(true);
    txtSQLServer[i]->setToolTip(kSqlHint);
    // The read-only field takes the button-face colour as its base, so it looks different from the
    // fields that can be typed into.
    QPalette buttonFace = txtSQLServer[i]->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    txtSQLServer[i]->setPalette(buttonFace);
    // The button sits to the right of the field, which ends at 720 + 2775 = 3495, 45 twips before
    // the button.
    cmdSQLConnection[i] =
        NewPictureButton(frame, name("cmdSQLConnection").c_str(), DialogPictures::Database(),
                         "Edit SQL Server instance settings", TwipsRect(3540, 1320, 375, 375));
    chkUNC[i] =
        NewCheckBox(frame, name("chkUNC").c_str(),
                    "Wait for a Share to become available:", TwipsRect(kBoxLeft, 1860, 3135, 195));
    txtUNC[i] = NewTextBox(frame, name("txtUNC").c_str(), "Share",
                           TwipsRect(kFieldLeft, 2100, 2775, kFieldHeight));
    cmdUNCBrowse[i] =
        NewPictureButton(frame, name("cmdUNCBrowse").c_str(), DialogPictures::Folder(), "",
                         TwipsRect(3540, 2070, 375, 375), "Select Share to test for");
    chkDrive[i] =
        NewCheckBox(frame, name("chkDrive").c_str(),
                    "Wait for a Drive to become available:", TwipsRect(kBoxLeft, 2520, 3015, 195));
    cboDrive[i] =
        NewDropDown(frame, name("cboDrive").c_str(), "Drive", TwipsRect(kFieldLeft, 2820, 3195, 0));
    ChkAudioIn[i] =
        NewCheckBox(frame, name("ChkAudioIn").c_str(), "Wait for Audio In to become available",
                    TwipsRect(kBoxLeft, 3300, 3495, 255));
    CboAudioIn[i] = NewDropDown(frame, name("CboAudioIn").c_str(), "Audio In device",
                                TwipsRect(kFieldLeft, 3600, 3195, 0));
    chkAudioOut[i] =
        NewCheckBox(frame, name("chkAudioOut").c_str(), "Wait for Audio Out to become available",
                    TwipsRect(kBoxLeft, 4020, 3495, 255));
    cboAudioOut[i] = NewDropDown(frame, name("cboAudioOut").c_str(), "Audio Out device",
                                 TwipsRect(kFieldLeft, 4320, 3195, 0));
}

void frmTestsAndActions::BuildActions(std::int16_t i, QWidget* frame) {
    lstActions[i] = NewList(frame, IndexedName("lstActions", i).c_str(), "Actions",
                            TwipsRect(120, 300, 3495, 1785));
    // Holds a reference to a member pair, so the loop below can store each new button straight
    // into the right member for sequence i.
    struct Button {
        Pair<uHoverButton>& pair;
        const char* name;
        QPixmap picture;
        const char* toolTip;
    };
    int top = 300;
    // The buttons are stacked top to bottom in this order, each kActionButtonStep below the one
    // before.
    for (const Button& b : {Button{cmdAddAction, "cmdAddAction", DialogPictures::Add(),
                                   "Add a new action to perform"},
                            Button{cmdActionEdit, "cmdActionEdit", DialogPictures::Edit(),
                                   "Edit the selected Action"},
                            Button{cmdActionDelete, "cmdActionDelete", DialogPictures::Delete(),
                                   "Delete the selected Action"},
                            Button{cmdActionUp, "cmdActionUp", DialogPictures::Up(),
                                   "Make the selected Action occur earlier"},
                            Button{cmdActionDown, "cmdActionDown", DialogPictures::Down(),
                                   "Make the selected Action occur later"}}) {
        b.pair[i] = NewPictureButton(frame, IndexedName(b.name, i).c_str(), b.picture, b.toolTip,
                                     TwipsRect(3660, top, 330, 330));
        top += kActionButtonStep;
    }
}

// Every slot captures i, so each handler learns which sequence fired. toggled and textChanged also
// fire when code changes a value, not only when the user does, so loading the dialog runs these
// handlers.
void frmTestsAndActions::ConnectHandlers(std::int16_t i) {
    for (QCheckBox* box :
         {chkPing[i], chkTime[i], chkUNC[i], chkDrive[i], ChkAudioIn[i], chkAudioOut[i]})
        connect(box, &QCheckBox::toggled, this, [this, i] { chkTest_Click(i); });
    // chkSQLServer is left out of the loop above because it has a handler of its own.
    connect(chkSQLServer[i], &QCheckBox::toggled, this, [this, i] { chkSQLServer_Click(i); });
    OnKeyPress(txtPingServer[i], [this, i](std::int16_t& key) { txtPingServer_KeyPress(i, key); });
    FilterTypedKeys(txtTime[i], 1);
    for (QLineEdit* box : {txtPingServer[i], txtTime[i], txtUNC[i], txtSQLServer[i]}) {
        SelectAllOnFocus(box);
        KeepOnOneLine(box);
    }
    connect(txtSQLServer[i], &QLineEdit::textChanged, this, [this, i] { txtSQLServer_Change(i); });
    connect(cmdSQLConnection[i], &uHoverButton::clicked, this,
            [this, i] { cmdSQLConnection_Click(i); });
    connect(cmdUNCBrowse[i], &uHoverButton::clicked, this, [this, i] { cmdUNCBrowse_Click(i); });
    // itemSelectionChanged also fires when code moves the row, such as setCurrentRow in the list
    // buttons, so lstActions_Click follows every move.
    connect(lstActions[i], &QListWidget::itemSelectionChanged, this,
            [this, i] { lstActions_Click(i); });
    connect(lstActions[i], &QListWidget::itemDoubleClicked, this,
            [this, i] { lstActions_DblClick(i); });
    connect(cmdAddAction[i], &uHoverButton::clicked, this, [this, i] { cmdAddAction_Click(i); });
    connect(cmdActionEdit[i], &uHoverButton::clicked, this, [this, i] { cmdActionEdit_Click(i); });
    connect(cmdActionDelete[i], &uHoverButton::clicked, this,
            [this, i] { cmdActionDelete_Click(i); });
    connect(cmdActionUp[i], &uHoverButton::clicked, this, [this, i] { cmdActionUp_Click(i); });
    connect(cmdActionDown[i], &uHoverButton::clicked, this, [this, i] { cmdActionDown_Click(i); });
}
