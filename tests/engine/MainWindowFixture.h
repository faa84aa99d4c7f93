// The main window in the test's own process, on a fresh root. The test program's folder holds
// no runner, so every runner start fails and the tests send the replies themselves.
#pragma once

#include "SettingsFixture.h"
#include "engine/ReplyListener.h"
#include "engine/frmMain.h"
#include "platform/qt/uHoverButton.h"
#include "shared/ReplyMessage.h"
#include "shared/toolkit/CoreTools.h"
#include "tests/support/Loopback.h"
#include "tests/support/QtWait.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

struct ListItem {
    std::string key, text, icon, toolTip;
    bool operator==(const ListItem&) const = default;
};

inline void PrintTo(const ListItem& item, std::ostream* out) {
    *out << "{" << item.key << ", " << item.text << ", " << item.icon << ", " << item.toolTip
         << "}";
}

class MainWindowFixture : public SettingsFixture {
protected:
    void TearDown() override {
        if (window_)
            window_->close();
        window_.reset();
        // A window that the test waited for in vain leaves its poll on the application: it
        // must not act on the next test's windows.
        qDeleteAll(qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
        SettingsFixture::TearDown();
    }

    bool Load() {
        window_ = std::make_unique<frmMain>();
        window_->TrustEveryReplySender();
        return window_->Form_Load();
    }

    std::vector<ListItem> Items(const char* list) const {
        std::vector<ListItem> items;
        auto* view = window_->findChild<QTreeWidget*>(list);
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            items.push_back({item->data(0, Qt::UserRole).toString().toStdString(),
                             item->text(0).toStdString(),
                             item->data(1, Qt::UserRole).toString().toStdString(),
                             item->toolTip(1).toStdString()});
        }
        return items;
    }
    std::string IconOf(const char* list, const std::string& key) const {
        for (const ListItem& item : Items(list))
            if (item.key == key)
                return item.icon;
        return "(none)";
    }

    // Sends the bytes to the reply listener on a connection of their own.
    void SendReply(const QByteArray& bytes) const {
        ASSERT_TRUE(SendOnLoopback(ReplyPort(), bytes.toStdString()));
    }

    int ReplyPort() const { return window_->findChild<ReplyListener*>()->Port(); }

    std::string StatusCaption() const {
        auto* status = window_->findChild<platform::qt::uHoverButton*>("cmdStatusCaption");
        return status->Caption().toStdString();
    }
    std::string TraceText() const {
        return ReadFile(At("var/log/DebugFiles/engine_tests.") + DateTools::TodayText() + ".log");
    }

    std::unique_ptr<frmMain> window_;
};
