#pragma once
// Folders as the messages name them.
#include <filesystem>
#include <string>

namespace qw {

// The folder's last name ("Writing" for "~/Writing/"), or its display name when the path ends in
// none (the root, "." or "..").
std::string folder_name(const std::filesystem::path& folder);

}  // namespace qw
