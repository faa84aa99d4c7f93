// The Tests and Actions dialog's window: its controls, laid out in twips, and the connection of
// their events to the handlers.
#include "dialogs/ControlEvents.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/frmTestsAndActions.h"
#include "platform/qt/ControlTools.h"
#include "platform/qt/uHoverButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

using platform::qt::uHoverButton;

namespace {

constexpr int kClientWidth = 9015;
constexpr int kClientHeight = 8280;
constexpr int kSequenceStep = 4440; // from the primary panel's left edge to the alternate's
constexpr int kBoxLeft = 180;
constexpr int kFieldLeft = 720;
constexpr int kFieldHeight = 285;
constexpr int kActionButtonStep = 360;

const char* const kSqlHint = "Enter the SQLSERVER\\InstanceName to wait for";

} // namespace

frmTestsAndActions::frmTestsAndActions(QWidget* owner)
    : DialogWindow(owner, "frmTestsAndActions", "Zelvane - Tests and Actions", kClientWidth,
                   kClientHeight) {
    BuildWindow();
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Form_Load();
}

frmTestsAndActions::~frmTestsAndActions() = default;

void frmTestsAndActions::BuildWindow() {
    BuildSequence(0);
    chkEnableAlternate =
        AddCheckBox(this, "chkEnableAlternate", "Enable Alternate Sequence", 4680, 120, 2295, 195);
    chkEnableAlternate->setAutoFillBackground(true);
    BuildSequence(1);
    chkEnableAlternate->raise(); // stands on the alternate panel's top edge
    cmdOK = AddButton(this, "cmdOK", "OK", 6300, 7800, 1215, 375);
    cmdCancel = AddButton(this, "cmdCancel", "Cancel", 7620, 7800, 1215, 375);
    SetAcceptButton(cmdOK);
    for (std::int16_t i : {0, 1})
        ConnectHandlers(i);
    connect(chkEnableAlternate, &QCheckBox::toggled, this, [this] { chkEnableAlternate_Click(); });
    connect(cmdOK, &uHoverButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &uHoverButton::clicked, this, [this] { cmdCancel_Click(); });
    FitCaptions();
}

void frmTestsAndActions::BuildSequence(std::int16_t i) {
    fraPrimary[i] = AddFrame(this, IndexedName("fraPrimary", i), i == 0 ? "Primary Sequence" : "",
                             120 + i * kSequenceStep, 120, 4335, 7575);
    if (i == 1)
        fraPrimary[i]->setAccessibleName("Alternate Sequence");
    fraTests[i] =
        AddFrame(fraPrimary[i], IndexedName("fraTests", i), "Tests", 120, 300, 4095, 4815);
    BuildTests(i, fraTests[i]);
    fraActions[i] =
        AddFrame(fraPrimary[i], IndexedName("fraActions", i), "Actions", 120, 5160, 4095, 2295);
    BuildActions(i, fraActions[i]);
}

// The seven test rows, top to bottom.
void frmTestsAndActions::BuildTests(std::int16_t i, QWidget* frame) {
    chkPing[i] = AddCheckBox(frame, IndexedName("chkPing", i), "Ping a network address:", kBoxLeft,
                             300, 2055, 195);
    txtPingServer[i] = AddTextBox(frame, IndexedName("txtPingServer", i), "Network address", 2280,
                                  300, 1635, kFieldHeight);
    chkTime[i] = AddCheckBox(frame, IndexedName("chkTime", i),
                             "Wait for number of seconds:", kBoxLeft, 660, 2415, 195);
    txtTime[i] = AddTextBox(frame, IndexedName("txtTime", i), "Number of seconds", 2580, 660, 1335,
                            kFieldHeight);
    txtTime[i]->setMaxLength(4);
    chkSQLServer[i] =
        AddCheckBox(frame, IndexedName("chkSQLServer", i),
                    "Wait for a SQL Server to become available:", kBoxLeft, 1140, 3495, 195);
    txtSQLServer[i] = AddTextBox(frame, IndexedName("txtSQLServer", i), "SQL Server instance",
                                 kFieldLeft, 1380, 2775, kFieldHeight);
    txtSQLServer[i]->setReadOnly(true);
    txtSQLServer[i]->setToolTip(kSqlHint);
    QPalette buttonFace = txtSQLServer[i]->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    txtSQLServer[i]->setPalette(buttonFace);
    cmdSQLConnection[i] =
        AddPictureButton(frame, IndexedName("cmdSQLConnection", i), DialogPictures::Database(),
                         "Edit SQL Server instance settings", 3540, 1320, 375, 375);
    chkUNC[i] = AddCheckBox(frame, IndexedName("chkUNC", i),
                            "Wait for a Share to become available:", kBoxLeft, 1860, 3135, 195);
    txtUNC[i] =
        AddTextBox(frame, IndexedName("txtUNC", i), "Share", kFieldLeft, 2100, 2775, kFieldHeight);
    cmdUNCBrowse[i] =
        AddPictureButton(frame, IndexedName("cmdUNCBrowse", i), DialogPictures::Folder(), "", 3540,
                         2070, 375, 375, "Select Share to test for");
    chkDrive[i] = AddCheckBox(frame, IndexedName("chkDrive", i),
                              "Wait for a Drive to become available:", kBoxLeft, 2520, 3015, 195);
    cboDrive[i] = AddDropDown(frame, IndexedName("cboDrive", i), "Drive", kFieldLeft, 2820, 3195);
    ChkAudioIn[i] = AddCheckBox(frame, IndexedName("ChkAudioIn", i),
                                "Wait for Audio In to become available", kBoxLeft, 3300, 3495, 255);
    CboAudioIn[i] =
        AddDropDown(frame, IndexedName("CboAudioIn", i), "Audio In device", kFieldLeft, 3600, 3195);
    chkAudioOut[i] =
        AddCheckBox(frame, IndexedName("chkAudioOut", i), "Wait for Audio Out to become available",
                    kBoxLeft, 4020, 3495, 255);
    cboAudioOut[i] = AddDropDown(frame, IndexedName("cboAudioOut", i), "Audio Out device",
                                 kFieldLeft, 4320, 3195);
}

void frmTestsAndActions::BuildActions(std::int16_t i, QWidget* frame) {
    lstActions[i] = AddList(frame, IndexedName("lstActions", i), "Actions", 120, 300, 3495, 1785);
    struct Button {
        Pair<uHoverButton>& pair;
        const char* name;
        QPixmap picture;
        const char* toolTip;
    };
    int top = 300;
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
        b.pair[i] = AddPictureButton(frame, IndexedName(b.name, i), b.picture, b.toolTip, 3660, top,
                                     330, 330);
        top += kActionButtonStep;
    }
}

void frmTestsAndActions::ConnectHandlers(std::int16_t i) {
    for (QCheckBox* box :
         {chkPing[i], chkTime[i], chkUNC[i], chkDrive[i], ChkAudioIn[i], chkAudioOut[i]})
        connect(box, &QCheckBox::toggled, this, [this, i] { chkTest_Click(i); });
    connect(chkSQLServer[i], &QCheckBox::toggled, this, [this, i] { chkSQLServer_Click(i); });
    OnKeyPress(txtPingServer[i], [this, i](std::int16_t& key) { txtPingServer_KeyPress(i, key); });
    OnKeyPress(txtTime[i], [this, i](std::int16_t& key) { txtTime_KeyPress(i, key); });
    for (QLineEdit* box : {txtPingServer[i], txtTime[i], txtUNC[i], txtSQLServer[i]})
        OnGotFocus(box, [box] { ControlTools::SelectAllText(box); });
    connect(txtSQLServer[i], &QLineEdit::textChanged, this, [this, i] { txtSQLServer_Change(i); });
    connect(cmdSQLConnection[i], &uHoverButton::clicked, this,
            [this, i] { cmdSQLConnection_Click(i); });
    connect(cmdUNCBrowse[i], &uHoverButton::clicked, this, [this, i] { cmdUNCBrowse_Click(i); });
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
