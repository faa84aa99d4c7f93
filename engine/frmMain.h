// frmMain: the main window of Zelvane. It starts the program and shuts it down, holds the test
// and action tables of both sequences, starts the test runners, listens for their replies,
// starts the actions of the sequence that completes, and lives in the notification area.
#pragma once

#include "shared/ActionRecord.h"
#include "shared/CSettings.h"
#include "shared/TestRecord.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTcpServer;
class QTcpSocket;
class QTreeWidget;
class frmAbout;
class frmAlternateActive;
namespace platform::qt {
class uHoverButton;
}

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Slots 0 to 6 are the primary tests of types 0 to 6, slots 7 to 13 the alternate ones.
    static constexpr int kTestSlots = 14;
    // The reply listener takes the first free port from here up to 65535.
    static constexpr int kFirstReplyPort = 8925;

    frmMain();
    ~frmMain() override;

    // The start-up. False when the window has unloaded itself (another instance runs, or no
    // listen port could be opened): the program then ends.
    bool Form_Load();
    // The shutdown; runs once, whatever closes the window.
    void Form_Unload();

    void LoadConfiguration();
    void RefreshLists();

    void TriggerTestSequence();
    void TerminateTests();

    bool OpenListenPort();

    void TriggerActionSequence(bool bPrimary);

    void mnuUpdateInfo_Click();

    // The window's commands (each label, button or menu item runs one of them).
    void mnuRunTests_Click();
    void mnuLogToday_Click();
    void mnuLogOther_Click();
    // Opens the event log of the day (days since 30 December 1899) with the desktop's program for
    // text files, or says that there is none.
    void ViewLog(std::int32_t lDate);
    // True when the user may open the settings: no password is set, or the one typed matches.
    bool CheckSettingsPassword();
    void mnuOptionsTestsActions_Click();
    void mnuProgramSettings_Click();
    void mnuHelpContents_Click();
    void mnuHelpSearch_Click();
    void mnuHelpAbout_Click();
    void mnuOrvantaWebsite_Click();
    void mnuOrvantaSupportWebsite_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window's shell: layout, menus, notification-area icon.
    void BuildWindow();
    void BuildLinkPanel();
    QGroupBox* BuildSequenceFrame(bool primary);
    QLabel* AddPanelLabel(const char* name, const char* caption, int top, bool link);
    QLabel* AddLink(const char* name, const char* caption, int row, void (frmMain::*command)());
    QAction* AddCommand(QMenu* menu, const char* name, const char* caption,
                        void (frmMain::*command)(), bool shown = true);
    void BuildMenus();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void mTrayIcon_Activated(QSystemTrayIcon::ActivationReason reason);
    void Form_Resize();
    void picSweep_Resize();
    void lblORVWebsite_Click();
    void mnuRestore_Click();
    void mnuExit_Click();

    // The tables.
    void LoadTests(bool primary);
    void LoadActions(bool primary);
    std::int32_t LoadedActionCount(bool primary) const;
    void FitWidthTo(const QGroupBox* frame);

    // The test run and the runners.
    void StartInitTool();
    void StartRunner(TestRecord& test);
    void EndRunner(pid_t id);
    void StartAlternateCountdown();
    void tmrCheckTestProcesses_Timer();

    // The reply listener.
    void sckReply_ConnectionRequest();
    void sckReply_AcceptError();
    void MakeRoomForConnection();
    void DropReplyConnection(QTcpSocket* socket);
    void sckReply_DataArrival(QTcpSocket* socket);
    void ProcessReply(const QByteArray& s);
    bool SequenceComplete(bool primary) const;

    // The action sequences and the countdown.
    bool LaunchAction(ActionRecord& action);
    void EnableCommands(bool enabled);
    void tmrStartAlternateAction_Timer();

    std::unique_ptr<CSettings> mSettings;
    bool mInSettings = false;
    bool mStartingActions = false; // the actions of a sequence are being started
    std::array<TestRecord, kTestSlots> mTests;
    bool mPrimaryComplete = false;
    bool mAlternateComplete = false;
    QDateTime mAlternateStart;
    std::vector<ActionRecord> mActions; // action number n is mActions[n - 1]
    QSystemTrayIcon* mTrayIcon = nullptr;
    std::int32_t mReplyPort = 0;

    bool mUnloaded = false;
    // Slots whose runner was found gone at the last check (failed at the next one).
    std::array<bool, kTestSlots> mRunnerGone{};

    QWidget* picSweep = nullptr;
    QLabel* imgLogo = nullptr;
    QWidget* picSweepUnder = nullptr;
    QWidget* picLeft = nullptr;
    QLabel* lblORVWebsite = nullptr;
    QGroupBox* fraPrimary = nullptr;
    QGroupBox* fraAlternate = nullptr;
    QTreeWidget* lvwPrimaryTests = nullptr;
    QTreeWidget* lvwPrimaryActions = nullptr;
    QTreeWidget* lvwAlternateTests = nullptr;
    QTreeWidget* lvwAlternateActions = nullptr;
    platform::qt::uHoverButton* cmdStatusCaption = nullptr;
    platform::qt::uHoverButton* hovGo = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuOrvanta = nullptr;
    QAction* mnuRunTests = nullptr;

    QTimer tmrStartAlternateAction;
    QTimer tmrCheckTestProcesses;
    QTcpServer* sckReply = nullptr;
    // The reply connections held, the one idle longest first.
    QList<QTcpSocket*> mReplyConnections;
    std::unique_ptr<frmAlternateActive> mAlternateActive;
    QPointer<frmAbout> mAbout; // the about box while it is open
};
