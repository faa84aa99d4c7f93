/*
 * Draws the picture buttons' images at run time on a Canvas, 16 pixels square or 32 for the two
 * group pictures. Each function sets pen and brush on the canvas's painter, draws in that square's
 * coordinates and returns what Done() gives. Up and Down share one arrow shape through Arrow,
 * which mirrors it for Down.
 */
#include "dialogs/DialogPictures.h"

#include "platform/qt/Canvas.h"
#include "platform/qt/Colours.h"

#include <QPainterPath>

namespace DialogPictures {
namespace {

using namespace platform::qt::Colours;
using platform::qt::Canvas;
using platform::qt::Stroke;

// The arrow is given pointing up within the 16-pixel square. For down, the transform maps y to 16
// − y, so the tip (8, 2) moves to (8, 14) and the tail moves to the top.
QPixmap Arrow(bool up) {
    Canvas canvas(16);
    QPainter& painter = canvas.Painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Blue);
    QPolygonF arrow({{8, 2}, {14, 9}, {10.5, 9}, {10.5, 14}, {5.5, 14}, {5.5, 9}, {2, 9}});
    if (!up)
        arrow = QTransform(1, 0, 0, -1, 0, 16).map(arrow);
    painter.drawPolygon(arrow);
    return canvas.Done();
}

} // namespace

QPixmap Add() {
    Canvas canvas(16);
    canvas.Painter().setPen(Stroke(Green, 3));
    canvas.Painter().drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
    canvas.Painter().drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
    return canvas.Done();
}

QPixmap Edit() {
    Canvas canvas(16);
    QPainter& painter = canvas.Painter();
    painter.setPen(Stroke(Steel, 1));
    painter.setBrush(Amber);
    painter.drawPolygon(QPolygonF({{11, 2}, {14, 5}, {6, 13}, {2.5, 13.5}, {3, 10}}));
    return canvas.Done();
}

QPixmap Delete() {
    Canvas canvas(16);
    canvas.Painter().setPen(Stroke(Red, 2.6));
    canvas.Painter().drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    canvas.Painter().drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return canvas.Done();
}

QPixmap Up() {
    return Arrow(true);
}

QPixmap Down() {
    return Arrow(false);
}

QPixmap Folder() {
    Canvas canvas(16);
    QPainter& painter = canvas.Painter();
    painter.setPen(Stroke(Amber.darker(140), 1));
    painter.setBrush(Amber);
    painter.drawPolygon(
        QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
    return canvas.Done();
}

QPixmap Database() {
    Canvas canvas(16);
    QPainter& painter = canvas.Painter();
    painter.setPen(Stroke(Blue.darker(130), 1));
    painter.setBrush(Blue.lighter(160));
    QPainterPath body;
    body.moveTo(2.5, 4);
    body.lineTo(2.5, 12);
    // The arc's rectangle spans y 10 to 14; starting at 180° and sweeping 180° traces the lower
    // half of that ellipse, from (2.5, 12) to (13.5, 12), which rounds the bottom of the body.
    body.arcTo(QRectF(2.5, 10, 11, 4), 180, 180);
    body.lineTo(13.5, 4);
    painter.drawPath(body);
    // The top ellipse is drawn after the body, so it covers the body's open top edge.
    painter.drawEllipse(QRectF(2.5, 2, 11, 4));
    return canvas.Done();
}

QPixmap Product() {
    return platform::qt::LetterBadge(QPolygonF({{8, 8}, {16, 24}, {24, 8}}));
}

QPixmap Program() {
    // A 32-pixel window: white frame, a 5-pixel steel title strip, then a green prompt mark and a
    // line after it.
    Canvas canvas(32);
    QPainter& painter = canvas.Painter();
    painter.setPen(Stroke(Steel, 1.5));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(2, 4, 28, 24));
    painter.setBrush(Steel);
    painter.drawRect(QRectF(2, 4, 28, 5));
    painter.setPen(Stroke(Green, 2));
    painter.drawPolyline(QPolygonF({{7, 14}, {11, 18}, {7, 22}}));
    painter.drawLine(QPointF(13, 22), QPointF(20, 22));
    return canvas.Done();
}

} // namespace DialogPictures
