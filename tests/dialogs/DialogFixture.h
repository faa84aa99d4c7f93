// What the dialog tests share: a fresh root with a home folder of its own (where the pickers open
// by default and Qt keeps their state), the pickers installed, every message box answered and
// recorded, and a way to act on a modal window once it shows.
#pragma once

#include "dialogs/FolderPicker.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtWait.h"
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
        InstallFolderPicker();
    }

    std::string Home() const { return At("home"); }

    // Runs the action on the next modal window of type T as soon as it shows; the test then
    // calls what opens the window. A window that the action leaves open is a failure, and closed.
    template <typename T> static void WhenShown(std::function<void(T*)> action) {
        WhenFound<T>([] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, action);
    }

    // The same for the next window of type T that shows, modal or not.
    template <typename T> static void WhenVisible(std::function<void(T*)> action) {
        WhenFound<T>(
            [] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<T*>(window); found && found->isVisible())
                        return found;
                return static_cast<T*>(nullptr);
            },
            action);
    }

    template <typename T>
    static void WhenFound(std::function<T*()> find, std::function<void(T*)> action) {
        auto* poll = new QTimer(qApp);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        QObject::connect(poll, &QTimer::timeout, [poll, find, action, deadline] {
            T* window = find();
            bool expired = std::chrono::steady_clock::now() > deadline;
            if ((window && window->isVisible()) || expired) {
                poll->deleteLater();
                poll->stop();
                if (expired)
                    return;
                action(window);
                if (window->isVisible()) {
                    ADD_FAILURE() << "the window stayed open";
                    window->close();
                }
            }
        });
        poll->start(10);
    }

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
