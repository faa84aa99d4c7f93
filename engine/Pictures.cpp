/*
 * Draws the main window's icons and pictures at run time, each on a Canvas whose Done() returns
 * the finished pixmap. StateIcon builds its three icons once, on first use, and looks them up by
 * key. Every other function draws its picture anew on each call.
 */
#include "engine/Pictures.h"

#include "dialogs/DialogPictures.h"
#include "platform/qt/Canvas.h"
#include "platform/qt/Colours.h"

#include <QFont>
#include <QHash>
#include <QPainterPath>

namespace Pictures {
namespace {

using namespace platform::qt::Colours;
using platform::qt::Canvas;
using platform::qt::Stroke;

QPixmap Tick() {
    Canvas canvas(16);
    QPainter& painter = canvas.Painter();
    painter.setPen(Stroke(Green, 2.6));
    painter.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
    return canvas.Done();
}

QPixmap Cog() {
    Canvas canvas(16);
    QPainter& painter = canvas.Painter();
    // The cog is drawn around its centre. Each of the eight teeth is drawn pointing up, and then
    // the painter turns 45 degrees; since 8 × 45 = 360, the teeth go all the way round.
    painter.translate(8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Steel);
    for (int tooth = 0; tooth < 8; ++tooth) {
        painter.drawRect(QRectF(-1.5, -7.5, 3, 4));
        painter.rotate(45);
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), 5, 5);
    // Both circles go into one path, whose default odd-even fill leaves the inner circle of radius
    // 2 as a hole.
    ring.addEllipse(QPointF(0, 0), 2, 2);
    painter.drawPath(ring);
    return canvas.Done();
}

QPixmap Lettering(const QString& text, int width, int height, const QColor& colour, int size) {
    Canvas canvas(width, height);
    QPainter& painter = canvas.Painter();
    QFont font("Tahoma", size, QFont::Bold);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
    return canvas.Done();
}

} // namespace

// A failed test shows the red cross of the dialogs' delete button.
QIcon StateIcon(const QString& key) {
    // The table is built once, on the first call.
    static const QHash<QString, QIcon> icons = {{"GREENTICK", QIcon(Tick())},
                                                {"REDCROSS", QIcon(DialogPictures::Delete())},
                                                {"cog", QIcon(Cog())}};
    return icons.value(key);
}

QIcon WindowIcon() {
    return QIcon(platform::qt::LetterBadge(QPolygonF({{9, 9}, {23, 9}, {9, 23}, {23, 23}})));
}

QPixmap GoPicture() {
    Canvas canvas(20);
    QPainter& painter = canvas.Painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Green);
    painter.drawEllipse(QRectF(1, 1, 18, 18));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({{8, 5.5}, {14.5, 10}, {8, 14.5}}));
    return canvas.Done();
}

QPixmap ProductLogo() {
    return Lettering("Zelvane", 160, 44, Qt::white, 20);
}

QPixmap SweepPicture() {
    Canvas canvas(360, 60);
    QPainter& painter = canvas.Painter();
    // Draws three strokes, each fading from transparent at the left to white on the right. Opacity
    // and pen width shrink with each band: band 0 is 90 and 7 pixels, band 1 is 65 and 5, band 2
    // is 40 and 3. The bands start at y 58, 52 and 46 and end at y 4, 12 and 20.
    for (int band = 0; band < 3; ++band) {
        QLinearGradient fade(0, 0, 360, 0);
        fade.setColorAt(0, QColor(255, 255, 255, 0));
        fade.setColorAt(1, QColor(255, 255, 255, 90 - 25 * band));
        QPainterPath sweep;
        sweep.moveTo(0, 58 - 6 * band);
        sweep.cubicTo(120, 50 - 14 * band, 240, 20 - 6 * band, 360, 4 + 8 * band);
        painter.setPen(QPen(QBrush(fade), 7 - 2 * band, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(sweep);
    }
    return canvas.Done();
}

QPixmap MakerLogo() {
    return Lettering("Veltrane", 190, 48, Blue, 18);
}

} // namespace Pictures
