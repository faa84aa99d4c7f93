/*
 * Gives the default folder for pickers and a one-shot preset answer that stands in for the next
 * picker shown.
 */
#include "shared/toolkit/DialogTools.h"

#include <cstdlib>
#include <optional>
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

std::string PickerAnswer(const std::function<std::string()>& showPicker) {
    // std::exchange clears the preset, so only the next call gets it.
    if (auto chosen = std::exchange(NextChosenPath(), std::nullopt))
        return *chosen;
    return showPicker();
}

} // namespace DialogTools
