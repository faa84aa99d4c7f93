/*
 * Keeps one browser for the whole process, set by SetFolderBrowser; SHBrowseForFolder calls it, or
 * with none set answers as a cancel.
 */
#include "platform/FolderBrowser.h"

namespace platform {
namespace {

FolderBrowser& Browser() {
    static FolderBrowser browser;
    return browser;
}

} // namespace

std::optional<std::string> SHBrowseForFolder(const BrowseInfo& info) {
    if (auto& browser = Browser())
        return browser(info);
    return std::nullopt;
}

void SetFolderBrowser(FolderBrowser browser) {
    Browser() = std::move(browser);
}

} // namespace platform
