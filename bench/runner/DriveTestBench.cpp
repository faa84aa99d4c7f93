// One attempt of the runner's drive test and of its share test on a machine with 100,000
// mounts, the mount table planted below the root. Goal: one attempt within 20 ms.
#include "platform/Drives.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kMounts = 100000;

// The mounts of a container host: overlays and RAM file systems, then the file systems that the
// tests wait for near the end, one of them not mounted.
class Machine {
public:
    Machine() {
        std::string table = "1 0 8:1 / / rw - ext4 /dev/vda rw\n";
        for (int n = 2; n <= kMounts; ++n)
            table += std::to_string(n) + " 1 0:" + std::to_string(n) +
                     " / /var/lib/containers/storage/overlay/" + std::to_string(n) +
                     "/merged rw,relatime shared:1 - overlay overlay rw,lowerdir=/l\n";
        table += "100001 1 8:2 / " + root_.At("media/stick") + " rw - vfat /dev/sdc1 rw\n";
        WriteFile(root_.At("proc/self/mountinfo"), table);
        WriteFile(root_.At("etc/fstab"), "nas:/vol " + root_.At("srv/nas") + " nfs noauto 0 0\n");
        WriteFile(root_.At("media/stick/file"), "");
        WriteFile(root_.At("srv/nas/file"), "");
    }
    std::string At(const std::string& relative) const { return root_.At(relative); }

private:
    ScopedRoot root_{"zelvane-bench"};
};

void BM_DriveTestOfAMountedDrive(benchmark::State& state) {
    Machine machine;
    std::string drive = machine.At("media/stick");
    for (auto _ : state)
        if (!platform::DriveReady(drive))
            state.SkipWithError("the mounted drive is not ready");
}
BENCHMARK(BM_DriveTestOfAMountedDrive)->Unit(benchmark::kMillisecond);

void BM_DriveTestOfADriveNotMounted(benchmark::State& state) {
    Machine machine;
    std::string drive = machine.At("media/other");
    for (auto _ : state)
        if (platform::DriveReady(drive))
            state.SkipWithError("a drive that is not mounted is ready");
}
BENCHMARK(BM_DriveTestOfADriveNotMounted)->Unit(benchmark::kMillisecond);

void BM_ShareTestBelowAMountPointNotMounted(benchmark::State& state) {
    Machine machine;
    std::string folder = machine.At("srv/nas");
    for (auto _ : state)
        if (!platform::AwaitsMount(folder))
            state.SkipWithError("the folder does not await its mount");
}
BENCHMARK(BM_ShareTestBelowAMountPointNotMounted)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
