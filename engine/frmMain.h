// frmMain: the main window of Zelvane. It starts the program and shuts it down, holds the test
// and action tables of both sequences, starts the test runners, listens for their replies,
// starts the actions of the sequence that completes, and lives in the notification area.
#pragma once

#include "engine/SequenceEngine.h"
#include "shared/CSettings.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTreeWidget;
class ReplyListener;
struct TesterReply;
class frmAbout;
class frmAlternateActive;
namespace platform {
class ProcessHandle;
}
namespace platform::qt {
class uHoverButton;
}

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Slots 0 to 6 are the primary tests of types 0 to 6, slots 7 to 13 the alternate ones.
    static constexpr int kTestSlots = SequenceTables::kTestSlots;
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

    // Replies count only from the runners that this window started and still holds. The
    // window's own tests start no runner and send the replies themselves.
    void TrustEveryReplySender();
    // A minimised window hides where the desktop has a notification area. The window's tests,
    // on a screen without one, assume one.
    void AssumeNotificationArea() { mAssumeNotificationArea = true; }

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

signals:
    // The window has unloaded itself: the program ends, leaving whatever waits (a dialog, an
    // action waited for) at once.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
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
    void Form_Resize(bool fromWindowSystem);
    void tmrHideToTray_Timer();
    // Cancels a pending hide and shows the window in the normal state, a hidden one where it was.
    void ShowNormal();
    void ReturnToPlace();
    void MinimiseToTray();
    void picSweep_Resize();
    void lblORVWebsite_Click();
    void mnuRestore_Click();
    void mnuExit_Click();
    void ShowStatus(const QString& text);

    // The tables.
    void LoadTests(SequenceTables& tables, bool primary);
    void LoadActions(SequenceTables& tables, bool primary);
    std::int32_t LoadedActionCount(bool primary) const;
    void FitWidthTo(const QGroupBox* frame);

    // Carrying out what the sequence engine answers.
    void Apply(const SequenceSteps& steps);
    void StartInitTool(const std::string& line);
    void StartRunner(int slot);
    void EndRunner(const platform::ProcessHandle& runner);
    void LaunchAction(int index);
    void EnableCommands(bool enabled);
    void tmrCheckTestProcesses_Timer();
    void tmrStartAlternateAction_Timer();

    // The reply listener.
    pid_t RunnerOf(const TesterReply& reply) const;
    pid_t HeldRunnerOf(const TesterReply& reply) const;
    void sckReply_DataArrival(const TesterReply& reply, pid_t runner);

    std::unique_ptr<CSettings> mSettings;
    bool mInSettings = false;
    bool mStartingActions = false; // the actions of a sequence are being started
    // The tables, the state of the test run and its rules.
    SequenceEngine mEngine;
    QSystemTrayIcon* mTrayIcon = nullptr;
    std::int32_t mReplyPort = 0;

    bool mUnloaded = false;
    bool mAssumeNotificationArea = false;
    // Since the last restore that the window system has not yet reported as a normal window.
    QElapsedTimer mSinceRestore;
    // Where the window system last showed the window; a restore brings it back there.
    std::optional<QPoint> mPlace;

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
    QTimer tmrHideToTray; // the hide of a minimised window, once its state change is done
    ReplyListener* sckReply = nullptr;
    std::unique_ptr<frmAlternateActive> mAlternateActive;
    QPointer<frmAbout> mAbout; // the about box while it is open
};
