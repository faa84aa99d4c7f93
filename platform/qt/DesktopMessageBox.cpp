/*
 * Maps the platform's message icons and button sets onto a modal QMessageBox titled with the
 * application's display name, and maps the button clicked back to a platform answer.
 */
#include "platform/qt/DesktopMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform::qt {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    // None, and any value outside the enum, falls out of the switch to no icon.
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageAnswer ShowDesktopMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons,
                                    QWidget* parent) {
    // Only YesNo makes a question; every other button set shows a single OK button.
    bool question = buttons == MessageButtons::YesNo;
    QMessageBox box(BoxIcon(icon), QApplication::applicationDisplayName(), text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    int answer = box.exec();
    // With only OK, whatever exec returns, closing the box included, counts as Ok.
    if (!question)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

} // namespace platform::qt
