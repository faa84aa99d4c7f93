// The window's shell: its layout, pop-up menus and notification-area icon.
#include "dialogs/DialogControls.h"
#include "engine/Pictures.h"
#include "engine/frmMain.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

using platform::qt::Twips;
using platform::qt::uHoverButton;

namespace {

// Positions and sizes in twips.
constexpr int kSweepHeight = 900;
constexpr int kSweepUnderHeight = 75;
constexpr int kLeftWidth = 3315;
constexpr int kMargin = 120;
// The frames start below the sweep panel and its underline with one margin between: 900 + 75 + 120
// = 1095 twips.
constexpr int kFrameTop = kSweepHeight + kSweepUnderHeight + kMargin;
constexpr int kFrameWidth = 4500;
constexpr int kFrameHeight = 5100;
// The status row sits 150 twips below the frames: 1095 + 5100 + 150 = 6345 twips.
constexpr int kStatusTop = kFrameTop + kFrameHeight + 150;
constexpr int kStatusHeight = 420;
// The whole client height, which FitWidthTo fixes: 6345 + 420 + 120 = 6885 twips.
constexpr int kClientHeight = kStatusTop + kStatusHeight + kMargin;
constexpr int kLinkLeft = 240;
// The link panel puts row n at n × 300 twips, so row 5, its first label, is 1500 twips down the
// panel.
constexpr int kLinkStep = 300;

// Used both as the window title and as the notification-area icon's tooltip.
const char* const kTitle = "Zelvane by Veltrane";

// A flat two-column list inside a sequence frame, as wide as the frame less a margin each side:
// 4500 − 240 = 4260 twips. The first column takes all spare width; the second keeps 28 pixels, not
// twips.
QTreeWidget* NewList(QWidget* parent, const char* name, const char* header, int top, int height) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setGeometry(Twips(kMargin), Twips(top), Twips(kFrameWidth - 2 * kMargin), Twips(height));
    list->setColumnCount(2);
    list->setHeaderLabels({header, ""});
    list->setRootIsDecorated(false);
    list->setIconSize(QSize(16, 16));
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    list->header()->resizeSection(1, 28);
    return list;
}

// With shown false the item is created and connected but kept out of sight in its menu.
QAction* AddItem(QMenu* menu, const char* name, const char* caption, bool shown = true) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setVisible(shown);
    return item;
}

// The parent widget owns the menu, so it is deleted with the window.
QMenu* NewMenu(QWidget* parent, const char* name, const char* caption) {
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(name);
    return menu;
}

} // namespace

// The order matters: FitWidthTo runs last because it moves hovGo and resizes cmdStatusCaption, and
// it takes the width from the alternate frame, the rightmost one.
void frmMain::BuildWindow() {
    setObjectName("frmMain");
    setWindowTitle(kTitle);
    setWindowIcon(Pictures::WindowIcon());

    picSweep = NewSweepPanel(this, "picSweep");
    imgLogo = new QLabel(picSweep);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setPixmap(Pictures::ProductLogo());
    imgLogo->resize(imgLogo->pixmap().size());
    // Centred vertically in the sweep panel; its horizontal place is set by picSweep_Resize on
    // every resize.
    imgLogo->move(0, (Twips(kSweepHeight) - imgLogo->height()) / 2);
    auto* imgSweepAlternate = new QLabel(picSweep); // shown in the about box only
    imgSweepAlternate->setObjectName("imgSweepAlternate");
    imgSweepAlternate->setPixmap(Pictures::SweepPicture());
    imgSweepAlternate->hide();

    picSweepUnder = new QWidget(this);
    picSweepUnder->setObjectName("picSweepUnder");
    picSweepUnder->setStyleSheet("background: #f2a900;");

    BuildLinkPanel();
    fraPrimary = BuildSequenceFrame(true);
    fraAlternate = BuildSequenceFrame(false);

    auto* lblStatusDesc = new QLabel("Status:", this);
    lblStatusDesc->setObjectName("lblStatusDesc");
    // Starts at the same left edge as the primary frame: 3315 + 120 = 3435 twips.
    lblStatusDesc->setGeometry(Twips(kLeftWidth + kMargin), Twips(kStatusTop), Twips(700),
                               Twips(kStatusHeight));
    cmdStatusCaption = new uHoverButton(this);
    cmdStatusCaption->setObjectName("cmdStatusCaption");
    cmdStatusCaption->setAccessibleName("Status");
    // Starts one pixel right of the label; this 3000-twip width lasts only until FitWidthTo
    // stretches it to hovGo.
    cmdStatusCaption->setGeometry(lblStatusDesc->geometry().right() + 1, Twips(kStatusTop),
                                  Twips(3000), Twips(kStatusHeight));
    hovGo = new uHoverButton(this);
    hovGo->setObjectName("hovGo");
    hovGo->Picture(Pictures::GoPicture());
    hovGo->setToolTip("Run Tests");
    hovGo->setAccessibleName("Run Tests");
    connect(hovGo, &uHoverButton::clicked, this, &frmMain::mnuRunTests_Click);
    hovGo->resize(Twips(600), Twips(kStatusHeight));
    // At x 0 only until FitWidthTo moves it against the right edge.
    hovGo->move(0, Twips(kStatusTop));

    BuildMenus();
    FitWidthTo(fraAlternate);
}

// The panel runs from under the underline (975 twips) to the client bottom, 5910 twips high. Its
// background rule is scoped by object name so the labels inside do not take it, and
// WA_StyledBackground is what makes a plain QWidget paint a style-sheet background.
void frmMain::BuildLinkPanel() {
    picLeft = new QWidget(this);
    picLeft->setObjectName("picLeft");
    picLeft->setGeometry(0, Twips(kSweepHeight + kSweepUnderHeight), Twips(kLeftWidth),
                         Twips(kClientHeight - kSweepHeight - kSweepUnderHeight));
    picLeft->setStyleSheet("#picLeft { background: #e9eef5; }");
    picLeft->setAttribute(Qt::WA_StyledBackground);
    auto* imgVTLogo = new QLabel(picLeft);
    imgVTLogo->setObjectName("imgVTLogo");
    imgVTLogo->setPixmap(Pictures::MakerLogo());
    imgVTLogo->move(Twips(kMargin), Twips(kMargin));

    // Each ++row without a label leaves one blank 300-twip row between groups; the rows run from 5
    // to 16, so the About row sits at 4800 twips.
    int row = 5;
    AddPanelLabel("lblSettingsDesc", "Settings:", row++, false);
    AddLink("lblAddTest", "Add Test/Action Sequence", row++,
            &frmMain::mnuOptionsTestsActions_Click);
    AddLink("lblOptions", "Options", row++, &frmMain::mnuProgramSettings_Click);
    ++row;
    AddPanelLabel("lblLogsDesc", "Log Files:", row++, false);
    AddLink("lblViewTodaysLog", "View todays log file", row++, &frmMain::mnuLogToday_Click);
    AddLink("lblViewOtherLogFile", "View other log file", row++, &frmMain::mnuLogOther_Click);
    ++row;
    AddPanelLabel("lblHelpDesc", "Help", row++, false);
    AddLink("lblUpdateInfo", "Version Information", row++, &frmMain::mnuUpdateInfo_Click);
    lblORVWebsite = AddLink("lblORVWebsite", "Visit the Veltrane Website", row++,
                            &frmMain::lblORVWebsite_Click);
    QLabel* lblAbout = AddLink("lblAbout", "About", row, &frmMain::mnuHelpAbout_Click);
    QLabel* lblAboutName = AddLink("lblAboutName", "Zelvane", row, &frmMain::mnuHelpAbout_Click);
    // Both links share row 16; the name is moved to just past the About text's width plus 4
    // pixels.
    lblAboutName->move(lblAbout->x() + lblAbout->sizeHint().width() + 4, lblAbout->y());
}

// The link's "#" target is dropped: linkActivated passes it, but the command takes no arguments.
QLabel* frmMain::AddLink(const char* name, const char* caption, int row,
                         void (frmMain::*command)()) {
    QLabel* label = AddPanelLabel(name, caption, row, true);
    connect(label, &QLabel::linkActivated, this, command);
    return label;
}

// Links are indented one margin more than headings (360 against 240 twips) and are 3315 − 240 −
// 240 = 2835 twips wide. The accessible name is the plain caption, not the link markup.
QLabel* frmMain::AddPanelLabel(const char* name, const char* caption, int row, bool link) {
    auto* label = new QLabel(picLeft);
    label->setObjectName(name);
    label->setAccessibleName(caption);
    if (link) {
        label->setText(QString("<a href=\"#\" style=\"color:#1f4e8c;\">%1</a>").arg(caption));
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    } else {
        label->setText(caption);
        label->setStyleSheet("font-weight: bold;");
    }
    label->move(Twips(link ? kLinkLeft + kMargin : kLinkLeft), Twips(row * kLinkStep));
    label->resize(Twips(kLeftWidth - kLinkLeft - 2 * kMargin), label->sizeHint().height());
    return label;
}

QGroupBox* frmMain::BuildSequenceFrame(bool primary) {
    auto* frame = new QGroupBox(primary ? "Primary Sequence" : "Alternate Sequence", this);
    frame->setObjectName(primary ? "fraPrimary" : "fraAlternate");
    // Primary frame at 3435 twips, alternate one frame and a margin further: 3435 + 4500 + 120 =
    // 8055 twips.
    int left = kLeftWidth + kMargin + (primary ? 0 : kFrameWidth + kMargin);
    frame->setGeometry(Twips(left), Twips(kFrameTop), Twips(kFrameWidth), Twips(kFrameHeight));
    auto* heading = new QLabel(primary ? "Primary Sequence:" : "Alternate Sequence:", frame);
    heading->setObjectName(primary ? "lblPrimarySequenceDesc" : "lblAlternateSequenceDesc");
    heading->move(Twips(kMargin), Twips(330));
    // Tests fill 630 to 2730 twips and actions 2850 to 4980, both inside the frame's 5100.
    QTreeWidget* tests = NewList(frame, primary ? "lvwPrimaryTests" : "lvwAlternateTests",
                                 "Test condition", 630, 2100);
    QTreeWidget* actions =
        NewList(frame, primary ? "lvwPrimaryActions" : "lvwAlternateActions", "Action", 2850, 2130);
    QString sequence = primary ? "Primary" : "Alternate";
    tests->setAccessibleName(sequence + " tests");
    actions->setAccessibleName(sequence + " actions");
    (primary ? lvwPrimaryTests : lvwAlternateTests) = tests;
    (primary ? lvwPrimaryActions : lvwAlternateActions) = actions;
    return frame;
}

// Run Tests and the help contents, search and about items exist but are hidden; mnuRunTests is
// kept so EnableCommands can disable it.
void frmMain::BuildMenus() {
    mnuFile = NewMenu(this, "mnuFile", "&File");
    AddCommand(mnuFile, "mnuRestore", "&Restore", &frmMain::mnuRestore_Click);
    mnuRunTests =
        AddCommand(mnuFile, "mnuRunTests", "Run Tests", &frmMain::mnuRunTests_Click, false);
    mnuFile->addSeparator();
    AddCommand(mnuFile, "mnuExit", "E&xit", &frmMain::mnuExit_Click);

    QMenu* mnulog = NewMenu(this, "mnulog", "&Log");
    AddCommand(mnulog, "mnuLogToday", "Open Today's Log", &frmMain::mnuLogToday_Click);
    AddCommand(mnulog, "mnuLogOther", "Open Another Log", &frmMain::mnuLogOther_Click);

    mnuOptions = NewMenu(this, "mnuOptions", "&Options");
    AddCommand(mnuOptions, "mnuOptionsTestsActions", "Tests and Actions",
               &frmMain::mnuOptionsTestsActions_Click);
    AddCommand(mnuOptions, "mnuProgramSettings", "Program Settings",
               &frmMain::mnuProgramSettings_Click);

    QMenu* mnuHelp = NewMenu(this, "mnuHelp", "&Help");
    AddCommand(mnuHelp, "mnuHelpContents", "&Contents", &frmMain::mnuHelpContents_Click, false);
    AddCommand(mnuHelp, "mnuHelpSearch", "&Search For Help On...", &frmMain::mnuHelpSearch_Click,
               false);
    AddCommand(mnuHelp, "mnuUpdateInfo", "&Update Information", &frmMain::mnuUpdateInfo_Click);
    mnuHelp->addSeparator();
    // The web submenu is both a child of the help menu and the menu that the website link pops up.
    mnuOrvanta = NewMenu(mnuHelp, "mnuOrvanta", "Veltrane On the Web");
    mnuHelp->addMenu(mnuOrvanta);
    AddCommand(mnuOrvanta, "mnuOrvantaSupportWebsite", "Online Technical &Support ",
               &frmMain::mnuOrvantaSupportWebsite_Click);
    mnuOrvanta->addSeparator();
    AddCommand(mnuOrvanta, "mnuOrvantaWebsite", "Veltrane &Home Page",
               &frmMain::mnuOrvantaWebsite_Click);
    AddCommand(mnuHelp, "mnuHelpAbout", "&About Zelvane...", &frmMain::mnuHelpAbout_Click, false);
}

QAction* frmMain::AddCommand(QMenu* menu, const char* name, const char* caption,
                             void (frmMain::*command)(), bool shown) {
    QAction* item = AddItem(menu, name, caption, shown);
    connect(item, &QAction::triggered, this, command);
    return item;
}

// The client width that shows the frame and the margin to its right; the run-again button and
// the status line follow the right edge.
void frmMain::FitWidthTo(const QGroupBox* frame) {
    setFixedSize(frame->x() + frame->width() + Twips(kMargin), Twips(kClientHeight));
    hovGo->move(width() - Twips(kMargin) - hovGo->width(), hovGo->y());
    cmdStatusCaption->resize(hovGo->x() - Twips(kMargin) - cmdStatusCaption->x(),
                             cmdStatusCaption->height());
}

// The sweep panel and its underline follow the window width; only their own geometry changes here.
void frmMain::resizeEvent(QResizeEvent* event) {
    picSweep->setGeometry(0, 0, width(), Twips(kSweepHeight));
    picSweepUnder->setGeometry(0, Twips(kSweepHeight), width(), Twips(kSweepUnderHeight));
    picSweep_Resize();
    QWidget::resizeEvent(event);
}

void frmMain::picSweep_Resize() {
    // Keeps the logo 60 twips in from the sweep panel's right edge.
    imgLogo->move(picSweep->width() - imgLogo->width() - Twips(60), imgLogo->y());
}

void frmMain::AddTrayIcon() {
    // Parented to the window, so it goes with the window even without RemoveTrayIcon.
    mTrayIcon = new QSystemTrayIcon(windowIcon(), this);
    mTrayIcon->setToolTip(kTitle);
    // The notification-area icon's right-click menu is mnuFile, with Restore, the hidden Run Tests
    // and Exit.
    mTrayIcon->setContextMenu(mnuFile);
    connect(mTrayIcon, &QSystemTrayIcon::activated, this, &frmMain::mTrayIcon_Activated);
    mTrayIcon->show();
}

void frmMain::RemoveTrayIcon() {
    // Clearing the pointer lets AddTrayIcon run again and makes a second removal delete nothing.
    delete mTrayIcon;
    mTrayIcon = nullptr;
}

void frmMain::mTrayIcon_Activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return; // the right button pops up mnuFile by itself
    // A single or double click restores the window and brings it to the front.
    ShowNormal();
    raise();
    activateWindow();
}

// The status line's text is also its description, which screen readers read with its name.
void frmMain::ShowStatus(const QString& text) {
    cmdStatusCaption->Caption(text);
    cmdStatusCaption->setAccessibleDescription(text);
}

void frmMain::mnuRestore_Click() {
    ShowNormal();
}

void frmMain::mnuExit_Click() {
    // Goes through the same close path as the window's own close button, so closeEvent handles it.
    close();
}

void frmMain::lblORVWebsite_Click() {
    // The label's top-left corner is mapped to window and then screen coordinates, so the web
    // submenu opens over the link.
    mnuOrvanta->popup(mapToGlobal(lblORVWebsite->mapTo(this, QPoint(0, 0))));
}
