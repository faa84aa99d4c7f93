/*
 * Paints a flat button by hand: a fill and border lit by mHovered, an optional picture left of the
 * caption, and a focus frame. Enter, leave and RefreshHover set mHovered and call update so that
 * paintEvent redraws.
 */
#include "platform/qt/uHoverButton.h"

#include <QCursor>
#include <QIcon>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace platform::qt {

uHoverButton::uHoverButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // WA_Hover makes Qt repaint the widget as the mouse enters and leaves it.
    setAttribute(Qt::WA_Hover);
}

void uHoverButton::Picture(const QPixmap& picture) {
    mPicture = picture;
    update();
}

void uHoverButton::RefreshHover() {
    // Maps the global cursor position into the widget and tests it against its rect; a hidden
    // button is never lit.
    bool hovered = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    if (hovered != mHovered) {
        mHovered = hovered;
        update();
    }
}

QSize uHoverButton::sizeHint() const {
    QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    // For a caption of 40×14 pixels and a picture of 16×16, the hint is 40+16+12 by max(14,16)+8,
    // that is 68×24.
    return QSize(text.width() + mPicture.width() + 12,
                 std::max(text.height(), mPicture.height()) + 8);
}

void uHoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A one-pixel pen draws one pixel beyond the rect, so the border rect is shrunk by one at the
    // right and bottom.
    QRect frame = rect().adjusted(0, 0, -1, -1);
    bool lit = mHovered && isEnabled();
    painter.fillRect(rect(), lit ? palette().color(QPalette::Highlight).lighter(170)
                                 : palette().color(QPalette::Button));
    painter.setPen(palette().color(lit ? QPalette::Highlight : QPalette::Mid));
    painter.drawRect(frame);
    // A pressed button shifts its picture and caption one pixel down and to the right.
    if (isDown())
        painter.translate(1, 1);
    QRect inner = rect().adjusted(6, 0, -6, 0);
    if (!mPicture.isNull()) {
        QRect target(QPoint(0, 0), mPicture.size());
        // Without a caption the picture is centred; otherwise its left edge sits 6 pixels in, and
        // the caption starts 6 pixels after its right edge.
        target.moveCenter(text().isEmpty()
                              ? rect().center()
                              : QPoint(inner.left() + target.width() / 2, rect().center().y()));
        // A disabled button's picture goes through QIcon's disabled mode to be greyed.
        painter.drawPixmap(target, isEnabled()
                                       ? mPicture
                                       : QIcon(mPicture).pixmap(mPicture.size(), QIcon::Disabled));
        inner.setLeft(target.right() + 6);
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void uHoverButton::enterEvent(QEnterEvent* event) {
    mHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void uHoverButton::leaveEvent(QEvent* event) {
    mHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace platform::qt
