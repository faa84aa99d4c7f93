/*
 * Builds the runner's command line by adding four items in turn to an empty line through
 * CoreTools::AddArgument, with "=" after each key and blanks between items.
 */
#include "shared/TesterCommandLine.h"

#include "shared/toolkit/CoreTools.h"

namespace {

std::string AddItem(const std::string& line, const char* key, const std::string& value) {
    return CoreTools::AddArgument(line, key, value, "=", false, " ");
}

} // namespace

std::string TesterCommandLine(std::int32_t replyPort, std::int32_t testType, bool isPrimary,
                              const std::string& data) {
    // The order is fixed: ReplyPort, TestType, Primary, then Data.
    std::string line = AddItem("", kReplyPortItem, std::to_string(replyPort));
    line = AddItem(line, kTestTypeItem, std::to_string(testType));
    line = AddItem(line, kPrimaryItem, isPrimary ? "1" : "0");
    return AddItem(line, kDataItem, data);
}
