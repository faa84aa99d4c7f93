/*
 * Creates an input window owned by the caller's window and fills in its title, prompt, default
 * text, colour, icon and masking. It then shows the window and waits in a local event loop until
 * the window hides itself or is destroyed. Afterwards the result is read from the window, the
 * window is deleted and the owner is shown again.
 */
#include "dialogs/modGoodInputBox.h"

#include "dialogs/DialogControls.h"
#include "dialogs/frmGoodInputBox.h"
#include "platform/Text.h"
#include "platform/qt/OleColor.h"

#include <QEventLoop>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

QString Trimmed(const std::string& text) {
    return QString::fromStdString(std::string(platform::TrimBlanks(text)));
}

// Shows the box and returns once it has hidden itself (or has gone with its owner).
void ShowAndWait(frmGoodInputBox* box, bool modal) {
    box->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    // The local loop keeps events flowing while the call waits. Quitting on destroyed as well
    // means that a window deleted along with its owner cannot leave the call waiting forever.
    QEventLoop loop;
    QObject::connect(box, &frmGoodInputBox::Hidden, &loop, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
}

} // namespace

bool GoodInputBox(const std::string& prompt, const std::string& title,
                  const std::string& defaultText, std::int32_t maxLength, std::string& returnValue,
                  QWidget* ownerForm, const std::string& passwordChar, bool modal,
                  std::uint32_t backColor, const QIcon* icon) {
    QPointer<QWidget> owner = ownerForm;
    QPointer<frmGoodInputBox> box = new frmGoodInputBox(ownerForm);
    if (icon)
        box->setWindowIcon(*icon);
    else if (ownerForm)
        box->setWindowIcon(ownerForm->windowIcon());
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, platform::qt::OleColor(backColor));
    box->setPalette(palette);
    box->setWindowTitle(Trimmed(title));
    box->lblCaption->setText(Trimmed(prompt));
    box->Text1->setAccessibleName(box->lblCaption->text());
    box->Text1->setText(QString::fromStdString(defaultText));
    box->TLength(maxLength);
    if (QString mask = QString::fromStdString(passwordChar); !mask.isEmpty())
        MaskTyping(box->Text1, mask.at(0));

    ShowAndWait(box, modal);
    // If the window went with its owner, the QPointer is null after the wait, and that counts as
    // cancelled.
    bool cancelled = !box || box->CancelL();
    returnValue = cancelled ? "" : box->Tag.toStdString();
    delete box;
    if (owner)
        owner->show();
    return cancelled;
}
