// The runner's command-line reader: GetParameter on any line, key, separator, delimiter and
// flags; the runner's own reading of any command line; and every line that the main program
// writes reads back item by item as the runner reads it.
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "runner/GetParameter.h"
#include "runner/frmMain.h"
#include "shared/TesterCommandLine.h"
#include "tests/fuzz/ProfileFuzz.h"

#include <algorithm>

namespace {

struct StopRun {};

// Ends the run at the runner's first pause, which follows the reading of its command line.
class StopAtFirstPause : public RunnerClock {
public:
    void Sleep(int) override { throw StopRun{}; }
};

std::string Item(const std::string& line, const char* key) {
    return GetParameter(line, key, "=", 0, " ", -1);
}

// What the runner reads of a data value: a value that goes in quotes loses the double quotes it
// holds, as they cannot be carried.
std::string DataAsRead(std::string data) {
    if (data.find(' ') != std::string::npos || data.starts_with('"') ||
        platform::TrimBlanks(data) != data)
        std::erase(data, '"');
    return data;
}

void ReadAnyLine(FuzzedDataProvider& input) {
    std::string source = input.ConsumeRandomLengthString(256);
    std::string name = input.ConsumeRandomLengthString(16);
    std::string sep = input.ConsumeRandomLengthString(4);
    std::string delim = input.ConsumeRandomLengthString(4);
    auto transform = input.ConsumeIntegral<std::int16_t>();
    auto prefix = input.ConsumeIntegral<std::int16_t>();
    GetParameter(source, name, sep, transform, delim, prefix);
}

void RunnerReadsAnyLine(const std::string& line) {
    StopAtFirstPause clock;
    frmMain form(clock);
    try {
        form.Form_Load(line);
    } catch (const StopRun&) {
    }
}

void WrittenLinesReadBack(FuzzedDataProvider& input) {
    auto port = input.ConsumeIntegral<std::int32_t>();
    auto type = input.ConsumeIntegral<std::int32_t>();
    bool primary = input.ConsumeBool();
    std::string data = input.ConsumeRandomLengthString(128);
    std::string line = TesterCommandLine(port, type, primary, data);
    Require(Item(line, kReplyPortItem) == std::to_string(port), "the port does not read back");
    Require(Item(line, kTestTypeItem) == std::to_string(type), "the type does not read back");
    Require(Item(line, kPrimaryItem) == (primary ? "1" : "0"), "the sequence does not read back");
    Require(Item(line, kDataItem) == DataAsRead(data), "the data does not read back");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzRoot();
    platform::SetMessageBoxHandler(
        [](const std::string&, platform::MessageIcon, platform::MessageButtons) {
            return platform::MessageAnswer::Ok;
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        ReadAnyLine(input);
        break;
    case 1:
        RunnerReadsAnyLine(input.ConsumeRemainingBytesAsString());
        break;
    default:
        WrittenLinesReadBack(input);
    }
    return 0;
}
