#pragma once
// Where the running program lives, and starting a program of ours without waiting for it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qw {

// The "APPIMAGE" path when it is set and names an existing file; else none.
std::optional<std::filesystem::path> appimage_path();

// The AppImage's path, else the canonical path of the running executable; none when neither is
// known.
std::optional<std::filesystem::path> exe_location();

// Starts the program with the arguments and leaves it to run (it is reaped when it ends); the
// system's error text when it cannot start.
std::expected<void, std::string> spawn_program(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments);

}  // namespace qw
