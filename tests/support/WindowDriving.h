// Driving windows as a person would: controls found by their design names, text typed over what
// a box holds, buttons clicked.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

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
