/*
 * Builds and runs the About box as a HoverDialog. The constructor lays out every widget at
 * twips-based places, then Form_Load fills in the texts from ProductInfo and copies the owner's
 * banner pictures. Clicking the logo area plays a sound file named after the program, the two link
 * labels open mail and web addresses on the desktop, and System Info finds MSINFO32 through the
 * registry and starts it. Any kind of closing stops the sound, and the window deletes itself once
 * closed.
 */
#include "dialogs/frmAbout.h"

#include "dialogs/ControlEvents.h"
#include "dialogs/DesktopOpener.h"
#include "dialogs/DialogControls.h"
#include "platform/Locations.h"
#include "platform/MessageBox.h"
#include "platform/Processes.h"
#include "platform/RegistryHive.h"
#include "platform/WavPlayer.h"
#include "platform/qt/MousePointer.h"
#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"
#include "shared/ProductInfo.h"
#include "shared/ovGeneral.h"
#include "shared/toolkit/FileTools.h"
#include "shared/toolkit/RegistryTools.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>

using platform::qt::Twips;
using platform::qt::uHoverButton;

namespace {

// The PATH value under this key names the system information program; the location key below is
// the fallback that holds its folder.
const char* const kMsInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const char* const kMsInfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const char* const kMsInfoProgram = "MSINFO32";

// Positions and sizes in twips.
constexpr int kWidth = 5760;
constexpr int kLogoHeight = 900;
constexpr int kLeft = 240;
// 5760 less a 240-twip margin on each side gives 5280 twips.
constexpr int kTextWidth = kWidth - 2 * kLeft;
constexpr int kGraphicTop = 1740;
constexpr int kLinkLeft = 1800; // the links, right of their headings
constexpr int kLinesTop = 3660;
constexpr int kButtonLeft = 4260;
constexpr int kButtonWidth = 1260;
constexpr int kButtonHeight = 375;

QString VersionText() {
    return QString("Version %1.%2.%3")
        .arg(ProductInfo::kVersionMajor)
        .arg(ProductInfo::kVersionMinor)
        .arg(ProductInfo::kVersionRevision);
}

// The logo area's own pointer: a small loudspeaker with sound waves.
QCursor SpeakerCursor() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({{3, 12}, {9, 12}, {16, 5}, {16, 27}, {9, 20}, {3, 20}}));
    painter.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(14, 5, 14, 22), -60 * 16, 120 * 16);
    // The hot spot (3, 16) sits at the left middle of the speaker body. Arc angles are in
    // sixteenths of a degree, so each wave spans -60 to 60 degrees and opens to the right.
    return QCursor(pixmap, 3, 16);
}

// A label that reads like a link: blue, with the hand pointer, reached with Tab, and clicked with
// the mouse, Space or Enter.
QLabel* NewLinkLabel(QWidget* parent, const char* name, const char* text, const QRect& place,
                     std::function<void()> handler) {
    QLabel* label = NewLabel(parent, name, text, place);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(blue);
    label->setCursor(Qt::PointingHandCursor);
    // StrongFocus lets Tab and clicks give the label the focus, which a QLabel does not take by
    // default.
    label->setFocusPolicy(Qt::StrongFocus);
    OnClick(label, std::move(handler));
    return label;
}

// An etched line: a grey line with a white line just below it.
void AddEtchedLine(QWidget* parent, int top) {
    for (auto [colour, offset] : {std::pair{"#808080", 0}, std::pair{"#ffffff", 1}}) {
        auto* line = new QFrame(parent);
        // Starting at kLeft/2 = 120 twips and running kWidth - kLeft = 5520 twips, the line leaves
        // 120 twips free at each side; the white line lies one pixel under the grey one.
        line->setGeometry(Twips(kLeft / 2), Twips(top) + offset, Twips(kWidth - kLeft), 1);
        line->setStyleSheet(QString("background: %1;").arg(colour));
    }
}

void PlaceAtTopRight(QLabel* image, const QWidget* area) {
    // The label is sized to its picture first, so the move puts its right edge on the area's right
    // edge.
    image->resize(image->pixmap().size());
    image->move(area->width() - image->width(), 0);
}

} // namespace

std::string LogoSoundFile() {
    std::string name = platform::ProgramFileName();
    // The program file name has its last extension swapped for ".abt", so "tool.exe" gives
    // "tool.abt"; a name without a dot is kept whole, because rfind returns npos.
    return platform::JoinPath(platform::ProgramFolder(), name.substr(0, name.rfind('.')) + ".abt");
}

frmAbout::frmAbout(QWidget* owner) : HoverDialog(owner) {
    // The window deletes itself after closing, so no pointer to it may be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildWindow();
    // Form_Load fills widgets that BuildWindow makes, so BuildWindow must run first.
    Form_Load();
}

void frmAbout::BuildWindow() {
    setObjectName("frmAbout");
    picLogo = NewSweepPanel(this, "picLogo");
    picLogo->setGeometry(0, 0, Twips(kWidth), Twips(kLogoHeight));
    imgSweepNormal = new QLabel(picLogo);
    imgSweepNormal->setObjectName("imgSweepNormal");
    imgSweepNormal->setAccessibleName("Banner picture");
    // This label is made after imgSweepNormal, so the logo is painted in front of the banner.
    imgLogo = new QLabel(picLogo);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setAccessibleName(QString(ProductInfo::kProductName) + " logo");
    OnClick(picLogo, [this] { picLogo_Click(); });

    lblVersion = NewLabel(this, "lblVersion", "", TwipsRect(kLeft, 1080, kTextWidth, 255));
    lblCopyright = NewLabel(this, "lblCopyright", "", TwipsRect(kLeft, 1380, kTextWidth, 255));
    BuildSupportArea();
    AddEtchedLine(this, kLinesTop);

    cmdOK = NewHoverButton(this, "cmdOK", "OK",
                           TwipsRect(kButtonLeft, kLinesTop + 180, kButtonWidth, kButtonHeight));
    cmdSysInfo =
        NewHoverButton(this, "cmdSysInfo", "System Info",
                       TwipsRect(kButtonLeft, kLinesTop + 660, kButtonWidth, kButtonHeight));
    connect(cmdOK, &uHoverButton::clicked, this, &frmAbout::close);
    connect(cmdSysInfo, &uHoverButton::clicked, this, &frmAbout::StartSysInfo);
    // OK closes the window rather than accepting it; SetOkButton makes Enter press OK when no
    // hover button has the focus.
    SetOkButton(cmdOK);
    // The height is the System Info button's bottom (3660 + 660 + 375) plus a 180-twip margin,
    // which gives 4875 twips.
    setFixedSize(Twips(kWidth), Twips(kLinesTop + 660 + kButtonHeight + 180));
    UseDialogFont(this);
}

void frmAbout::BuildSupportArea() {
    picGraphic = new QWidget(this);
    picGraphic->setObjectName("picGraphic");
    picGraphic->setGeometry(TwipsRect(kLeft, kGraphicTop, kTextWidth, 1680));
    lblDescription = NewLabel(picGraphic, "lblDescription", "", TwipsRect(0, 0, kTextWidth, 600));
    lblDescription->setWordWrap(true);
    NewLabel(picGraphic, "lblSupportEmailDesc",
             "Support e-mail:", TwipsRect(0, 900, kLinkLeft, 255));
    lblSupportEmail = NewLinkLabel(picGraphic, "lblSupportEmail", ProductInfo::kSupportEmail,
                                   TwipsRect(kLinkLeft, 900, kTextWidth - kLinkLeft, 255),
                                   [this] { lblSupportEmail_Click(); });
    NewLabel(picGraphic, "lblSupportDesc", "Support Website:", TwipsRect(0, 1260, kLinkLeft, 255));
    lblSupportWeb = NewLinkLabel(picGraphic, "lblSupportWeb", ProductInfo::kSupportWebsite,
                                 TwipsRect(kLinkLeft, 1260, kTextWidth - kLinkLeft, 255),
                                 [this] { lblSupportWeb_Click(); });
}

void frmAbout::Form_Load() {
    TakeOwnersPictures();
    setWindowTitle(QString("About ") + ProductInfo::kProductName);
    lblVersion->setText(VersionText());
    lblCopyright->setText(ProductInfo::kCopyright);
    lblDescription->setText(ProductInfo::kDescription);
    // These are set after the texts, so each label's accessible name matches its own text.
    for (QLabel* label : {lblVersion, lblCopyright, lblDescription})
        label->setAccessibleName(label->text());
    // This is the same file test as picLogo_Click, so the speaker pointer shows only when a click
    // has a sound to play.
    if (FileTools::GetFileSize(LogoSoundFile()) > 0)
        picLogo->setCursor(SpeakerCursor());
}

// The owner's banner pictures at the top right of the logo area, the logo in front.
void frmAbout::TakeOwnersPictures() {
    QWidget* owner = parentWidget();
    for (auto [image, source] :
         {std::pair{imgSweepNormal, "imgSweepAlternate"}, std::pair{imgLogo, "imgLogo"}}) {
        // The banner takes the owner's imgSweepAlternate picture. Without an owner or a matching
        // label the picture stays empty, but it is still placed.
        const QLabel* original = owner ? owner->findChild<QLabel*>(source) : nullptr;
        if (original)
            image->setPixmap(original->pixmap());
        PlaceAtTopRight(image, picLogo);
    }
    // Centres the logo vertically in the logo area while keeping it aligned on the right.
    imgLogo->move(imgLogo->x(), (picLogo->height() - imgLogo->height()) / 2);
}

void frmAbout::picLogo_Click() {
    std::string sound = LogoSoundFile();
    if (FileTools::GetFileSize(sound) > 0)
        platform::PlayWavFile(sound);
}

// The program is looked for under the hourglass; a refusal's box shows without it.
void frmAbout::StartSysInfo() {
    if (!MayStartProgramsOf(platform::LocalMachineHivePath()))
        return;
    std::string program;
    {
        platform::qt::Hourglass hourglass;
        std::string folder;
        // A readable PATH value is used as it is. Only when it cannot be read is MSINFO32 looked
        // for in the location key's folder, and it is used only if that file exists.
        if (!RegistryTools::GetKeyValue(platform::HKEY_LOCAL_MACHINE, kMsInfoKey, "PATH",
                                        program) &&
            RegistryTools::GetKeyValue(platform::HKEY_LOCAL_MACHINE, kMsInfoLocationKey, "MSINFO",
                                       folder) &&
            FileTools::FileExists(platform::JoinPath(folder, kMsInfoProgram)))
            program = platform::JoinPath(folder, kMsInfoProgram);
    }
    if (!program.empty() && !MayStartProgram(program))
        return;
    // A result of 0 from StartProcess counts as a failed start, just like finding no program, and
    // both cases give the same message.
    if (program.empty() || platform::StartProcess(program, {}) == 0)
        platform::ShowMessageBox("System Information Is Unavailable At This Time",
                                 platform::MessageIcon::None);
}

// The subject is the product name and the version text, as they are (nothing is encoded).
void frmAbout::lblSupportEmail_Click() {
    OpenOnDesktop("mailto:" + lblSupportEmail->text().toStdString() +
                  "?subject=" + ProductInfo::kProductName + " " + lblVersion->text().toStdString());
}

void frmAbout::lblSupportWeb_Click() {
    OpenOnDesktop("http://" + lblSupportWeb->text().toStdString());
}

void frmAbout::reject() {
    // This calls close() instead of QDialog::reject, so Escape also goes through closeEvent and
    // stops the sound.
    close();
}

// Form_QueryUnload: any closing stops the logo sound.
void frmAbout::closeEvent(QCloseEvent* event) {
    platform::StopSound();
    event->accept();
}
