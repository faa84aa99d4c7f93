// Acting on a window as soon as it shows, for tests whose next call opens a window and waits for
// it (a modal dialog, or a window with a waiting loop of its own): the action is armed first,
// then the test makes the call.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// The name of the pollers that wait to act on a window.
inline const QString kWindowAction = QStringLiteral("window action");

// Runs the action on the window that find answers, once it is visible (polled every 10 ms for at
// most 30 s). A window that the action leaves open is a failure, and closed.
template <typename T> void WhenFound(std::function<T*()> find, std::function<void(T*)> action) {
    auto* poll = new QTimer(qApp);
    poll->setObjectName(kWindowAction);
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

// Drops the actions still waiting for their window: an action ends with the test that armed it
// (whose window may rightly never have shown), so that it never acts on a later test's window.
inline void DisarmWindowActions() {
    for (QTimer* poll : qApp->findChildren<QTimer*>(kWindowAction, Qt::FindDirectChildrenOnly))
        delete poll;
}

// The next modal window of type T.
template <typename T> void WhenShown(std::function<void(T*)> action) {
    WhenFound<T>([] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, action);
}

// The windows of type T that are on the screen, modal or not.
template <typename T> std::vector<T*> VisibleWindows() {
    std::vector<T*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(window); found && found->isVisible())
            windows.push_back(found);
    return windows;
}

// The next window of type T that shows, modal or not.
template <typename T> void WhenVisible(std::function<void(T*)> action) {
    WhenFound<T>(
        [] {
            std::vector<T*> windows = VisibleWindows<T>();
            return windows.empty() ? nullptr : windows.front();
        },
        action);
}
