// Reading and writing a full configuration: both sequences with 7 tests and 99 actions each,
// plus the program settings, as loading the main window's tables and the Tests and Actions
// dialog's OK do. Goals: a full read within 20 ms, a full write within 250 ms.
#include "shared/CSettings.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kActions = 99;

void WriteConfiguration(CSettings& settings, int variant) {
    std::string tag = std::to_string(variant);
    settings.UseAlternateSequence(true);
    settings.AlternateSequenceDelay(40 + variant);
    settings.UsePassword(variant == 1);
    for (bool primary : {true, false}) {
        for (int type = 0; type < 7; ++type) {
            settings.TestEnabled(primary, type, (type + variant) % 2 == 0);
            settings.TestData(primary, type, "/mnt/share/folder " + tag);
        }
        settings.ActionCount(primary, kActions + variant);
        for (int n = 1; n <= kActions; ++n) {
            settings.ActionName(primary, n, "Action " + std::to_string(n) + " " + tag);
            settings.ActionData(primary, n, "/opt/Orvanta/program" + std::to_string(n));
            settings.ActionCommandLine(primary, n, "--flag \"value " + tag + "\"");
            settings.ActionWaitFor(primary, n, (n + variant) % 2 == 0);
            settings.ActionStartMinimized(primary, n, (n + variant) % 3 == 0);
        }
    }
}

void ReadConfiguration(const CSettings& settings) {
    benchmark::DoNotOptimize(settings.UseAlternateSequence());
    benchmark::DoNotOptimize(settings.AlternateSequenceDelay());
    benchmark::DoNotOptimize(settings.UsePassword());
    benchmark::DoNotOptimize(settings.Password());
    benchmark::DoNotOptimize(settings.LogLocation());
    for (bool primary : {true, false}) {
        for (int type = 0; type < 7; ++type) {
            benchmark::DoNotOptimize(settings.TestEnabled(primary, type));
            benchmark::DoNotOptimize(settings.TestData(primary, type));
        }
        int count = settings.ActionCount(primary);
        for (int n = 1; n <= count; ++n) {
            benchmark::DoNotOptimize(settings.ActionName(primary, n));
            benchmark::DoNotOptimize(settings.ActionData(primary, n));
            benchmark::DoNotOptimize(settings.ActionCommandLine(primary, n));
            benchmark::DoNotOptimize(settings.ActionWaitFor(primary, n));
            benchmark::DoNotOptimize(settings.ActionStartMinimized(primary, n));
        }
    }
}

void BM_ReadFullConfiguration(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    CSettings settings;
    WriteConfiguration(settings, 0);
    for (auto _ : state)
        ReadConfiguration(settings);
}
BENCHMARK(BM_ReadFullConfiguration)->Unit(benchmark::kMillisecond);

void BM_WriteFullConfiguration(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    CSettings settings;
    int variant = 0;
    for (auto _ : state) {
        WriteConfiguration(settings, variant); // every value changes on every round
        variant ^= 1;
    }
}
BENCHMARK(BM_WriteFullConfiguration)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
