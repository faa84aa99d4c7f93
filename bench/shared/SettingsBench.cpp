// Reading and writing a full configuration: both sequences with 7 tests and 99 actions each,
// plus the program settings, as loading the main window's tables and the Tests and Actions
// dialog's OK do. Goals: a full read within 20 ms, a full write within 250 ms, a full save in
// one update (the dialogs' OK) within 100 ms.
//
// Settings files with lone-CR line ends (a careless editor's): reading every setting of such a
// text of 10 MB within 1 s, removing a name repeated all through it within 1 s, and reading the
// full configuration from such a file of the largest size read (1 MiB) within 1 s.
#include "platform/PrivateProfile.h"
#include "platform/ProfileText.h"
#include "shared/CSettings.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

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

// The dialog's OK: the same values gathered and stored in one update of the file.
void BM_SaveFullConfigurationInOneUpdate(benchmark::State& state) {
    ScopedRoot root("zelvane-bench");
    CSettings settings;
    int variant = 0;
    SaveFailure failure;
    for (auto _ : state) {
        settings.BeginUpdate();
        WriteConfiguration(settings, variant);
        if (!settings.CommitUpdate(failure))
            state.SkipWithError(failure.reason.c_str());
        variant ^= 1;
    }
}
BENCHMARK(BM_SaveFullConfigurationInOneUpdate)->Unit(benchmark::kMillisecond);

constexpr size_t kLoneCrTextSize = 10 << 20;
constexpr size_t kLargestFileRead = 1 << 20;

struct LoneCrSettings {
    std::string text;
    std::vector<std::string> names; // every setting in it, all in section General
};

// The full configuration's settings file with lone-CR line ends, its lines spread apart by
// empty lines until the text is about size bytes long.
LoneCrSettings LoneCrConfiguration(size_t size) {
    ScopedRoot root("zelvane-bench");
    CSettings settings;
    WriteConfiguration(settings, 0);
    std::string original = ReadFile(root.At("var/lib/Orvanta/Zelvane v1/Settings.ini"));
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = original.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(original.substr(start, end - start));
    size_t padding = (size - original.size()) / lines.size();
    LoneCrSettings result;
    for (const std::string& line : lines) {
        result.text += line + std::string(1 + padding, '\r');
        if (auto equals = line.find('='); equals != std::string::npos)
            result.names.push_back(line.substr(0, equals));
    }
    return result;
}

void BM_ReadEverySettingOfALoneCrText(benchmark::State& state) {
    LoneCrSettings settings = LoneCrConfiguration(kLoneCrTextSize);
    for (auto _ : state) {
        platform::ProfileIndex index(settings.text, platform::IniDialect());
        for (const std::string& name : settings.names)
            benchmark::DoNotOptimize(index.Find("General", name));
    }
}
BENCHMARK(BM_ReadEverySettingOfALoneCrText)->Unit(benchmark::kMillisecond);

void BM_RemoveANameRepeatedThroughALoneCrText(benchmark::State& state) {
    std::string text = "[General]\r";
    while (text.size() < kLoneCrTextSize)
        text += "Repeated=value\r";
    for (auto _ : state) {
        platform::ProfileText profile(text, platform::IniDialect());
        profile.Remove("General", "Repeated");
        benchmark::DoNotOptimize(profile.Text());
    }
}
BENCHMARK(BM_RemoveANameRepeatedThroughALoneCrText)->Unit(benchmark::kMillisecond);

void BM_ReadFullConfigurationFromALoneCrFile(benchmark::State& state) {
    LoneCrSettings settings = LoneCrConfiguration(kLargestFileRead - 4096);
    ScopedRoot root("zelvane-bench");
    WriteFile(root.At("var/lib/Orvanta/Zelvane v1/Settings.ini"), settings.text);
    CSettings reader;
    for (auto _ : state)
        ReadConfiguration(reader);
}
BENCHMARK(BM_ReadFullConfigurationFromALoneCrFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
