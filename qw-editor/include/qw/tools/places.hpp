#pragma once
// Paths as the prompts show them.
#include <filesystem>
#include <string>

namespace qw {

// The path as text with the home folder written as "~".
std::string tilde_path(const std::filesystem::path& path);

}  // namespace qw
