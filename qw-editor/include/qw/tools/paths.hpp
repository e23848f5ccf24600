#pragma once
// Folders as the messages name them.
#include <filesystem>
#include <string>
#include <string_view>

namespace qw {

// The folder's last name ("Writing" for "~/Writing/"), or its display name when the path ends in
// none (the root, "." or "..").
std::string folder_name(const std::filesystem::path& folder);

// The file name, without ".qw", that a piece's title gives: the characters a file name can't
// hold become "-", at most 80 characters cut at a space, never empty ("Untitled").
std::string file_stem_for_title(std::string_view title);

}  // namespace qw
