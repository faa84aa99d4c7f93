#include "dialogs/ControlEvents.h"

#include "platform/qt/ControlTools.h"
#include "shared/toolkit/CoreTools.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <optional>

namespace {

// Calls the handler for each event of one type that reaches the widget; the widget still gets
// the event unless the handler says it is swallowed.
class EventHook : public QObject {
public:
    EventHook(QWidget* widget, QEvent::Type type, std::function<bool(QEvent*)> handler)
        : QObject(widget), mType(type), mHandler(std::move(handler)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == mType && mHandler(event);
    }

private:
    QEvent::Type mType;
    std::function<bool(QEvent*)> mHandler;
};

void OnEvent(QWidget* widget, QEvent::Type type, std::function<void()> handler) {
    new EventHook(widget, type, [handler = std::move(handler)](QEvent*) {
        handler();
        return false;
    });
}

// The code of the key's one printable character (beyond ASCII "?", as a single-byte code page
// offers a character it has none for); nothing for an editing key or a shortcut.
std::optional<std::int16_t> TypedCharacter(const QKeyEvent* key) {
    constexpr auto kShortcut = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->modifiers() & kShortcut || key->text().size() != 1 || !key->text().at(0).isPrint())
        return std::nullopt;
    char16_t character = key->text().at(0).unicode();
    return static_cast<std::int16_t>(character < 128 ? character : '?');
}

bool IsClick(const QWidget* widget, const QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton &&
               widget->rect().contains(mouse->position().toPoint());
    }
    if (event->type() != QEvent::KeyPress || widget->focusPolicy() == Qt::NoFocus)
        return false;
    int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void OnClick(QWidget* widget, std::function<void()> handler) {
    for (QEvent::Type type : {QEvent::MouseButtonRelease, QEvent::KeyPress})
        new EventHook(widget, type, [widget, handler](QEvent* event) {
            if (!IsClick(widget, event))
                return false;
            handler();
            return true;
        });
}

void OnGotFocus(QWidget* widget, std::function<void()> handler) {
    OnEvent(widget, QEvent::FocusIn, std::move(handler));
}

void OnLostFocus(QWidget* widget, std::function<void()> handler) {
    OnEvent(widget, QEvent::FocusOut, std::move(handler));
}

void FilterTypedKeys(QLineEdit* box, std::int32_t mode) {
    OnKeyPress(box, [mode](std::int16_t& keyAscii) {
        keyAscii = CoreTools::FilterKeyAscii(keyAscii, mode);
    });
}

// A mouse click that brings the focus would clear the selection as it places the cursor, so the
// selection is made once the focus has arrived.
void SelectAllOnFocus(QLineEdit* box) {
    OnGotFocus(box,
               [box] { QTimer::singleShot(0, box, [box] { ControlTools::SelectAllText(box); }); });
}

void OnKeyPress(QLineEdit* box, std::function<void(std::int16_t& keyAscii)> handler) {
    new EventHook(box, QEvent::KeyPress, [box, handler](QEvent* event) {
        std::optional<std::int16_t> typed = TypedCharacter(static_cast<QKeyEvent*>(event));
        if (!typed)
            return false;
        std::int16_t keyAscii = *typed;
        std::int16_t offered = keyAscii;
        handler(keyAscii);
        if (keyAscii == offered)
            return false;
        if (keyAscii != 0)
            box->insert(QString(QChar(static_cast<char16_t>(keyAscii))));
        return true;
    });
}
