// Driving windows as a person would: controls found by their design names, text typed over what
// a box holds, buttons clicked; and the controls as the keyboard and screen readers meet them.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The window's control of that design name; a missing control fails the test.
template <typename T> T* Control(const QWidget* window, const char* name) {
    T* control = window->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Clicks the window's control of that name with the left button.
inline void Click(const QWidget* window, const char* name) {
    QTest::mouseClick(Control<QWidget>(window, name), Qt::LeftButton);
}

// Types the text into the box in place of what it holds (the box gets the focus first).
inline void TypeOver(QLineEdit* box, const std::string& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QString::fromStdString(text));
}

inline void TypeOver(const QWidget* window, const char* name, const std::string& text) {
    TypeOver(Control<QLineEdit>(window, name), text);
}

inline std::string TextOf(const QWidget* window, const char* name) {
    return Control<QLineEdit>(window, name)->text().toStdString();
}

// The window's controls as a person meets them: buttons, text boxes, labels, frames, drop-down
// and other lists, the month view and the time picker, but not the parts of a composite control
// (the month view's own buttons), nor plain containers and lines.
inline std::vector<QWidget*> ControlsOf(const QWidget* window) {
    std::vector<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QLabel*>(widget) || qobject_cast<QGroupBox*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
            qobject_cast<QCalendarWidget*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
        bool loose = true; // its containers are the window, frames and plain containers only
        for (QWidget* above = widget->parentWidget(); above != window;
             above = above->parentWidget())
            loose = loose && (qobject_cast<QGroupBox*>(above) ||
                              above->metaObject() == &QWidget::staticMetaObject);
        if (control && loose)
            controls.push_back(widget);
    }
    return controls;
}

// What a screen reader says for the control: its accessible name, or else its text.
inline std::string SpokenName(const QWidget* control) {
    QString name = control->accessibleName();
    if (auto* label = qobject_cast<const QLabel*>(control); label && name.isEmpty())
        name = label->text();
    return name.toStdString();
}

// The design names of the controls that Tab reaches, in the order it reaches them.
inline std::vector<std::string> TabOrder(const QWidget* window) {
    auto controls = ControlsOf(window);
    std::vector<std::string> order;
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain())
        if (std::find(controls.begin(), controls.end(), widget) != controls.end() &&
            widget->focusPolicy() & Qt::TabFocus)
            order.push_back(widget->objectName().toStdString());
    return order;
}
