#include "platform/qt/QtDesktop.h"

#include "platform/MessageBox.h"
#include "platform/ProcessInfo.h"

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
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

MessageAnswer ShowQtMessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    bool question = buttons == MessageButtons::YesNo;
    QMessageBox box(BoxIcon(icon), QApplication::applicationDisplayName(),
                    QString::fromStdString(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    int answer = box.exec();
    if (!question)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

} // namespace

void InstallQtMessageBoxHandler() {
    platform::SetMessageBoxHandler(ShowQtMessageBox);
}

void InstallTopLevelWindowCounter() {
    platform::SetTopLevelWindowCounter(
        [] { return static_cast<int>(QApplication::topLevelWidgets().size()); });
}

} // namespace platform::qt
