// The hover button that serves as the buttons and the status line of the windows: a caption
// and/or a picture, a click, the enabled state, focus and a tool tip. It lights up while the
// mouse is over it; a disabled button shows its picture greyed.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace platform::qt {

class uHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit uHoverButton(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void Caption(const QString& caption) { setText(caption); }
    void Picture(const QPixmap& picture);

    // Lights the button exactly when the mouse is over it now. The light follows the mouse's
    // enter and leave events, which a window opened in front (a modal dialog) can swallow, so
    // that a button would stay lit; windows call this when they become active and from a timer.
    void RefreshHover();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap mPicture;
    bool mHovered = false;
};

} // namespace platform::qt
