// What the dialog tests share: a fresh root with a home folder of its own (where the pickers open
// by default and Qt keeps their state), the pickers installed, every message box answered and
// recorded, and the ways to act on a window once it shows (tests/support/QtWindows.h).
#pragma once

#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtWait.h"
#include "tests/support/QtWindows.h"
#include "tests/support/RootFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

class DialogFixture : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        std::filesystem::create_directories(Home());
        setenv("HOME", Home().c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           At("home/.config").c_str());
    }

    std::string Home() const { return At("home"); }

    // Types the text into the box as a person would (the box has the focus) and presses Enter
    // (first taking the completion that the box offers, if any).
    static void TypeAndConfirm(QLineEdit* box, const std::string& text) {
        ASSERT_TRUE(box);
        box->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, QString::fromStdString(text));
        if (box->completer() && box->completer()->popup()->isVisible())
            QTest::keyClick(box->completer()->popup(), Qt::Key_Return); // takes the completion
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The box of a file dialog in which a name is typed.
    static QLineEdit* NameBox(QFileDialog* dialog) {
        return dialog->findChild<QLineEdit*>("fileNameEdit");
    }

    MessageBoxRecorder boxes_;
};
