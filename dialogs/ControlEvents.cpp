#include "dialogs/ControlEvents.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Raises the handler for the events of one control; a child of the control, so it goes with it.
class EventRelay : public QObject {
public:
    EventRelay(QWidget* control, QEvent::Type type, std::function<bool(QEvent*)> handler)
        : QObject(control), mType(type), mHandler(std::move(handler)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == mType && mHandler(event);
    }

private:
    QEvent::Type mType;
    std::function<bool(QEvent*)> mHandler;
};

} // namespace

void OnKeyPress(QLineEdit* box, std::function<void(std::int16_t& keyAscii)> handler) {
    new EventRelay(box, QEvent::KeyPress, [box, handler](QEvent* event) {
        QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() != 1 || typed[0].unicode() > 0x7fff)
            return false;
        auto keyAscii = static_cast<std::int16_t>(typed[0].unicode());
        std::int16_t original = keyAscii;
        handler(keyAscii);
        if (keyAscii == original)
            return false;
        if (keyAscii != 0)
            box->insert(QString(QChar(static_cast<char16_t>(keyAscii))));
        return true; // discarded, or replaced by the handler's character
    });
}

void OnGotFocus(QWidget* control, std::function<void()> handler) {
    new EventRelay(control, QEvent::FocusIn, [handler](QEvent*) {
        handler();
        return false;
    });
}
