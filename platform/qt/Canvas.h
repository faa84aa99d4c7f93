// Drawing the program's pictures: a transparent picture with an antialiasing painter ready to draw
// on it, and the pen of a drawn stroke.
#pragma once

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

} // namespace platform::qt
