// The desktop message box: the system's icons and buttons as Qt shows them, and the answers.
#include "platform/qt/DesktopMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// What the box showed when the timer found it; it stays at NoIcon and empty text if no box came
// up.
struct Shown {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text;
};

// Shows the box and, once it is up, notes what it shows and presses the button (none: closes
// it as Escape or the window's close button would).
MessageAnswer ShowAndPress(MessageIcon icon, MessageButtons buttons,
                           QMessageBox::StandardButton press, Shown& shown) {
    // ShowDesktopMessageBox blocks in the box's own event loop, so the answer has to come from
    // this timer. It fires every 10 ms inside that loop until a modal QMessageBox is active.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before answering, so the box is read and answered only once.
        poll.stop();
        shown = {box->icon(), box->standardButtons(), box->text()};
        // reject() is what Escape or the window's close button does; the "question, closed" case
        // expects a Yes/No box closed this way to answer No.
        if (press == QMessageBox::NoButton)
            box->reject();
        else
            box->button(press)->click();
    });
    poll.start(10);
    // The box has no parent window, so the timer finds it through QApplication::activeModalWidget
    // rather than through an owner it already knows.
    return platform::qt::ShowDesktopMessageBox("Text of the box", icon, buttons, nullptr);
}

TEST(DesktopMessageBox, ShowsTheIconAndButtonsAndReturnsTheAnswer) {
    struct Case {
        const char* name;
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon shownIcon;
        MessageAnswer answer;
    };
    // Exclamation is expected to show as Qt's Warning icon, and None as NoIcon.
    const Case cases[] = {
        {"critical", MessageIcon::Critical, MessageButtons::Ok, QMessageBox::Ok,
         QMessageBox::Critical, MessageAnswer::Ok},
        {"exclamation", MessageIcon::Exclamation, MessageButtons::Ok, QMessageBox::Ok,
         QMessageBox::Warning, MessageAnswer::Ok},
        {"information", MessageIcon::Information, MessageButtons::Ok, QMessageBox::Ok,
         QMessageBox::Information, MessageAnswer::Ok},
        {"no icon", MessageIcon::None, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::NoIcon,
         MessageAnswer::Ok},
        {"question, yes", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Yes,
         QMessageBox::Question, MessageAnswer::Yes},
        {"question, no", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::No,
         QMessageBox::Question, MessageAnswer::No},
        {"question, closed", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::NoButton,
         QMessageBox::Question, MessageAnswer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        EXPECT_EQ(ShowAndPress(c.icon, c.buttons, c.press, shown), c.answer);
        EXPECT_EQ(shown.icon, c.shownIcon);
        EXPECT_EQ(shown.text, "Text of the box");
        // Only a Yes/No box shows two buttons; every other case here is expected to show Ok alone.
        EXPECT_EQ(shown.buttons, c.buttons == MessageButtons::YesNo
                                     ? QMessageBox::Yes | QMessageBox::No
                                     : QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

} // namespace
