// The Tests and Actions dialog with both sequences holding 99 actions and 40 mounted file
// systems, and again with 2,000 (a container host has a thousand mounts easily). Goals: from the
// call that opens it to the dialog shown within 100 ms, with 40 mounts and with 2,000; OK with
// its checks and the whole save within 250 ms.
#include "dialogs/frmTestsAndActions.h"
#include "platform/qt/uHoverButton.h"
#include "shared/CSettings.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kActions = 99;
constexpr int kMounts = 40;
constexpr int kManyMounts = 2000;

// File systems of every kind, and a few declared ones that are not mounted.
void PlantMachine(const TempFolder& root, int mounts) {
    const char* kinds[] = {"ext4 /dev/sda", "nfs server:/export", "cifs //server/share",
                           "vfat /dev/sdc", "tmpfs tmpfs",        "iso9660 /dev/sr"};
    std::string table = "1 0 8:1 / / rw - ext4 /dev/vda rw\n";
    for (int n = 2; n <= mounts; ++n)
        table += std::to_string(n) + " 1 8:" + std::to_string(n) + " / /srv/disk" +
                 std::to_string(n) + " rw - " + kinds[n % 6] + std::to_string(n) + " rw\n";
    WriteFile(root.At("proc/self/mountinfo"), table);
    WriteFile(root.At("etc/fstab"), "LABEL=Backup /mnt/backup ext4 noauto 0 2\n"
                                    "nas:/vol /mnt/nas nfs noauto 0 0\n");
    std::filesystem::create_directories(root.At("dev/disk/by-label"));
    std::filesystem::create_directories(root.At("sys/class/block"));
    setenv("ALSA_CONFIG_PATH", root.At("asound.conf").c_str(), 1);
    WriteFile(root.At("asound.conf"),
              "pcm.mic { type null }\npcm.speakers { type null }\nnamehint.pcm {\n"
              " mic \"mic|Desk Microphone|IOIDInput\"\n"
              " speakers \"speakers|Desk Speakers|IOIDOutput\"\n}\n");
}

// Both sequences complete, each with every test and 99 actions.
void WriteConfiguration() {
    CSettings settings;
    settings.UseAlternateSequence(true);
    for (bool primary : {true, false}) {
        const char* data[] = {"host", "/srv/share",    "/srv/disk2",
                              "30",   "Desk Speakers", "Desk Microphone"};
        for (int type = 0; type < 6; ++type) {
            settings.TestEnabled(primary, type, true);
            settings.TestData(primary, type, data[type]);
        }
        settings.ActionCount(primary, kActions);
        for (int n = 1; n <= kActions; ++n) {
            settings.ActionName(primary, n, "Action " + std::to_string(n));
            settings.ActionData(primary, n, "/opt/Orvanta/program" + std::to_string(n));
            settings.ActionCommandLine(primary, n, "--flag \"value\"");
            settings.ActionWaitFor(primary, n, n % 2 == 0);
            settings.ActionStartMinimized(primary, n, n % 3 == 0);
        }
    }
}

class Machine {
public:
    explicit Machine(int mounts = kMounts) {
        PlantMachine(root_, mounts);
        WriteConfiguration();
    }
    std::string SettingsFile() const { return root_.At("var/lib/Orvanta/Zelvane v1/Settings.ini"); }

private:
    ScopedRoot root_{"zelvane-bench"};
};

// Shown: the window is on the screen and painted.
void Show(QDialog& dialog) {
    dialog.show();
    while (!dialog.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    dialog.repaint();
}

void BM_OpenTestsAndActions(benchmark::State& state) {
    Machine machine(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto dialog = std::make_unique<frmTestsAndActions>(nullptr);
        Show(*dialog);
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTestsAndActions)->Arg(kMounts)->Arg(kManyMounts)->Unit(benchmark::kMillisecond);

// Every value is written anew: the settings file is gone when OK is pressed.
void BM_SaveTestsAndActions(benchmark::State& state) {
    Machine machine;
    std::string settings = ReadFile(machine.SettingsFile());
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(machine.SettingsFile(), settings);
        auto dialog = std::make_unique<frmTestsAndActions>(nullptr);
        Show(*dialog);
        std::filesystem::remove(machine.SettingsFile());
        auto* ok = dialog->findChild<platform::qt::uHoverButton*>("cmdOK");
        state.ResumeTiming();
        ok->click();
        if (!dialog->ChangesMade)
            state.SkipWithError("OK did not save");
    }
}
BENCHMARK(BM_SaveTestsAndActions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
