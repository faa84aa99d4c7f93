#include "dialogs/DialogControls.h"

#include "platform/qt/Twips.h"
#include "platform/qt/uHoverButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using platform::qt::Twips;

platform::qt::uHoverButton* NewHoverButton(QWidget* parent, const char* name, const char* caption,
                                           const QRect& place) {
    auto* button = new platform::qt::uHoverButton(parent);
    button->setObjectName(name);
    button->Caption(caption);
    button->setAccessibleName(caption);
    button->setGeometry(place);
    return button;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(QString(caption).remove('&').trimmed());
    label->setGeometry(place);
    return label;
}

QGroupBox* NewFrame(QWidget* parent, const char* name, const char* caption, const QRect& place) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setAccessibleName(QString(caption).trimmed());
    frame->setGeometry(place);
    return frame;
}

QLineEdit* NewTextBox(QWidget* parent, const char* name, const QString& accessibleName,
                      const QRect& place) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setGeometry(place);
    return box;
}

void MaskTyping(QLineEdit* box, QChar mask) {
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QString("QLineEdit { lineedit-password-character: %1; "
                               "lineedit-password-mask-delay: 0; }")
                           .arg(mask.unicode()));
}

QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}
