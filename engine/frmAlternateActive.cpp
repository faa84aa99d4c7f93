/*
 * Builds the banner as a frameless tool window that stays on top and never takes focus, painted
 * red with white text and sized in twips. The constructor fits the label's font to the banner's
 * width, starts a one-second timer that raises the window again, and finally places it through
 * Form_Load.
 */
#include "engine/frmAlternateActive.h"

#include "platform/qt/Twips.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using platform::qt::Twips;

namespace {

// Bold 12-point Tahoma; smaller where the desktop's stand-in font is wider, so that the whole
// text fits the banner.
QFont FittingFont(const QString& text, int room) {
    QFont font("Tahoma", 12, QFont::Bold);
    // The font shrinks one point at a time and stops at 6 points, even if the text is still too
    // wide there.
    while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSize(font.pointSize() - 1);
    return font;
}

} // namespace

frmAlternateActive::frmAlternateActive()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::Tool) {
    setObjectName("frmAlternateActive");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 0, 0));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setFixedSize(Twips(4260), Twips(390));

    auto* lblAlternateWarning = new QLabel("Alternate Configuration is Active!", this);
    lblAlternateWarning->setObjectName("lblAlternateWarning");
    // The room is the width less a 60-twip margin on each side, which matches the label's left
    // offset below.
    lblAlternateWarning->setFont(FittingFont(lblAlternateWarning->text(), width() - 2 * Twips(60)));
    lblAlternateWarning->move(Twips(60), Twips(60));
    // Resizing after the font is set lets the label grow to its text.
    lblAlternateWarning->adjustSize();

    tmrTopmost.setInterval(1000);
    connect(&tmrTopmost, &QTimer::timeout, this, &frmAlternateActive::tmrTopmost_Timer);
    tmrTopmost.start();
    Form_Load();
}

// At the top of the screen, 1500 twips from its right edge.
void frmAlternateActive::Form_Load() {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::right() is left plus width minus one, hence the +1 before subtracting the width and
    // the 1500-twip gap.
    move(screen.right() + 1 - width() - Twips(1500), screen.top());
}

void frmAlternateActive::tmrTopmost_Timer() {
    raise();
}
