#include "shared/toolkit/DialogTools.h"

#include <cstdlib>
#include <utility>

namespace DialogTools {
namespace {

std::optional<std::string>& NextChosenPath() {
    static std::optional<std::string> path;
    return path;
}

} // namespace

std::string DefaultFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

void SetNextChosenPath(const std::string& path) {
    NextChosenPath() = path;
}

std::optional<std::string> TakeNextChosenPath() {
    return std::exchange(NextChosenPath(), std::nullopt);
}

} // namespace DialogTools
