// A temporary folder that takes everything in it along when it goes, and whole-file reading and
// writing for the tests and benchmarks that work in such folders.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

// The whole content of the file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file's content, creating the folders above it first.
inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class TempFolder {
public:
    // A new folder in the system's temporary folder, named after the prefix.
    explicit TempFolder(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    // The folder gets its owner's permissions back first, should it have lost them.
    ~TempFolder() {
        std::error_code error;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string At(const std::string& relative) const { return path_ + "/" + relative; }

    // Points ZELVANE_ROOT at the folder, or at the folder below it.
    void ExportAsRoot(const std::string& below = "") const {
        setenv("ZELVANE_ROOT", (below.empty() ? path_ : At(below)).c_str(), 1);
    }

private:
    std::string path_;
};

// A temporary folder that is ZELVANE_ROOT from its creation on.
struct ScopedRoot : TempFolder {
    explicit ScopedRoot(const std::string& prefix) : TempFolder(prefix) { ExportAsRoot(); }
};
