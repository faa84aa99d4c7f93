// Names for temporary files and for what is moved aside: a prefix and random letters, so that each
// try most likely names nothing yet. They are made with O_EXCL or renamed to with
// RENAME_NOREPLACE, which say when a name is taken, and then another is tried.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The letters of a temporary name's random part, how many it has, and how many names are tried.
inline constexpr std::string_view kTemporaryLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr size_t kTemporaryLetterCount = 6;
inline constexpr int kTemporaryNameTries = 100;

// The prefix followed by kTemporaryLetterCount random letters.
std::string TemporaryName(const std::string& prefix);

} // namespace platform
