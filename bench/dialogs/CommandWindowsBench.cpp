// The windows of the window commands, opened from the main window's commands in this process,
// offscreen: the program settings, the settings password prompt, the password change, the date
// picker and the about box. Goals: each window shown within 50 ms of its command (measured from
// the call to the window's show); Zelvane's resident memory after opening and closing every
// window ten times at most 2 MB above what it was after the first round.
#include "engine/frmMain.h"
#include "platform/ProcessInfo.h"
#include "shared/CSettings.h"
#include "shared/modCrypt.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Calls the handler for every window of the program that shows.
class ShowWatch : public QObject {
public:
    std::function<void(QWidget*)> onShow;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && onShow)
            onShow(widget);
        return false;
    }
};

ShowWatch* gWatch = nullptr;
frmMain* gMain = nullptr;

// The main window loaded in a root of its own, with a test that keeps the primary sequence
// waiting (the bench's folder has no runner), so it stays on the screen with its commands ready;
// for one benchmark.
class Commands {
public:
    Commands() {
        {
            CSettings settings;
            settings.TestEnabled(true, 3, true);
            settings.TestData(true, 3, "3600");
        }
        QApplication::setQuitOnLastWindowClosed(false);
        qApp->installEventFilter(&watch_);
        gWatch = &watch_;
        loaded_ = main_.Form_Load();
        gMain = &main_;
    }
    // The window goes without its shutdown, which would end the application's event loops, and
    // with them every dialog of a later benchmark.
    ~Commands() {
        gMain = nullptr;
        gWatch = nullptr;
    }
    bool Loaded() const { return loaded_; }

private:
    ScopedRoot root_{"zelvane-dialogs-bench"};
    ShowWatch watch_;
    frmMain main_;
    bool loaded_ = false;
};

// Closes the window once its show has been handled.
void CloseSoon(QWidget* window) {
    QTimer::singleShot(0, window, [window] { window->close(); });
}

bool AnyVisible(const char* windowClass) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits(windowClass) && window->isVisible())
            return true;
    return false;
}

// Runs the command; the window of that class that shows is closed again (and gone before this
// returns), and the result is the time from the call to its show.
double ShownAfter(const char* windowClass, const std::function<void()>& command) {
    Clock::time_point start;
    double seconds = -1;
    gWatch->onShow = [&](QWidget* window) {
        if (!window->inherits(windowClass))
            return;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        CloseSoon(window);
    };
    start = Clock::now();
    command();
    while (AnyVisible(windowClass))
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gWatch->onShow = nullptr;
    return seconds;
}

void UsePassword(bool use) {
    CSettings settings;
    settings.UsePassword(use);
    settings.Password(use ? Md5Hex("secret") : Md5Hex(""));
}

// The password change opens from the program settings when the password box is ticked while no
// password is set; the time runs from the click on the box.
double ChangePasswordShownAfter() {
    double seconds = -1;
    gWatch->onShow = [&seconds](QWidget* window) {
        if (!window->inherits("frmOptions"))
            return;
        QTimer::singleShot(0, window, [&seconds, window] {
            auto* box = window->findChild<QCheckBox*>("chkPassword");
            seconds = ShownAfter("frmChangePassword", [box] { box->click(); });
            window->close();
        });
    };
    gMain->mnuProgramSettings_Click();
    gWatch->onShow = nullptr;
    return seconds;
}

// Each window of the commands, opened and closed once; the time until it showed.
const std::vector<std::pair<const char*, std::function<double()>>>& Windows() {
    static const std::vector<std::pair<const char*, std::function<double()>>> windows = {
        {"ProgramSettings",
         [] { return ShownAfter("frmOptions", [] { gMain->mnuProgramSettings_Click(); }); }},
        {"SettingsPasswordPrompt",
         [] {
             UsePassword(true);
             double seconds =
                 ShownAfter("frmGoodInputBox", [] { gMain->mnuProgramSettings_Click(); });
             UsePassword(false);
             return seconds;
         }},
        {"ChangePassword", ChangePasswordShownAfter},
        {"DatePicker",
         [] { return ShownAfter("frmDatePicker", [] { gMain->mnuLogOther_Click(); }); }},
        {"AboutBox", [] { return ShownAfter("frmAbout", [] { gMain->mnuHelpAbout_Click(); }); }},
    };
    return windows;
}

void BM_WindowShown(benchmark::State& state) {
    Commands commands;
    const auto& [name, open] = Windows().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(name);
    for (auto _ : state) {
        if (!commands.Loaded()) {
            state.SkipWithError("the main window did not load");
            break;
        }
        double seconds = open();
        if (seconds < 0) {
            state.SkipWithError("the window did not show");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_WindowShown)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

double ResidentMegabytes() {
    return static_cast<double>(platform::CurrentMemoryUsage().workingSet) / (1024.0 * 1024.0);
}

void BM_MemoryAfterTenRounds(benchmark::State& state) {
    Commands commands;
    for (auto _ : state) {
        double afterFirst = 0;
        for (int round = 1; round <= 10; ++round) {
            for (const auto& [name, open] : Windows())
                open();
            if (round == 1)
                afterFirst = ResidentMegabytes();
        }
        double afterTenth = ResidentMegabytes();
        state.counters["rss_after_round_1_MB"] = afterFirst;
        state.counters["rss_after_round_10_MB"] = afterTenth;
        state.counters["growth_MB"] = afterTenth - afterFirst;
    }
}
BENCHMARK(BM_MemoryAfterTenRounds)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
