// Drawing the program's pictures: a transparent picture with an antialiasing painter ready to draw
// on it, the pen of a drawn stroke, and the letter badges.
#pragma once

#include "platform/qt/Colours.h"

#include <QPainter>
#include <QPixmap>

namespace platform::qt {

class Canvas {
public:
    Canvas(int width, int height) : mPixmap(width, height) {
        mPixmap.fill(Qt::transparent);
        mPainter.begin(&mPixmap);
        mPainter.setRenderHint(QPainter::Antialiasing);
    }
    explicit Canvas(int size) : Canvas(size, size) {}
    QPainter& Painter() { return mPainter; }
    // Ends the painting and hands the picture over.
    QPixmap Done() {
        mPainter.end();
        return mPixmap;
    }

private:
    QPixmap mPixmap;
    QPainter mPainter;
};

// A pen with round ends and corners.
inline QPen Stroke(const QColor& colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A badge of 32 pixels: a letter drawn as a white stroke on a blue rounded square.
inline QPixmap LetterBadge(const QPolygonF& letter) {
    Canvas canvas(32);
    QPainter& painter = canvas.Painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colours::Blue);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setPen(Stroke(Qt::white, 3.5));
    painter.drawPolyline(letter);
    return canvas.Done();
}

} // namespace platform::qt
