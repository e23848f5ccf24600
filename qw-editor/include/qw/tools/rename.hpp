#pragma once
// Renaming a piece: the prompt coming back, the end of a renaming, and the files and names that
// follow a piece to its new name.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace qw {

struct App;

// The message in the status line and the rename prompt back with the typed text, the cursor at
// its end.
void reopen_rename_field(App& app, std::string_view typed, std::string message);
// Your writing built again with the renamed piece chosen (or the writing screen), then the
// message.
void finish_rename(App& app, const std::filesystem::path& renamed, std::string message);

// ".{name}.backup" beside the piece.
std::filesystem::path hidden_backup_path(const std::filesystem::path& piece);
// Both exist and are one file (device and inode).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// The file name (with its extension) and the absolute path, as the scrapbook names pieces.
std::pair<std::string, std::string> name_and_absolute_path(const std::filesystem::path& piece);
// The text with its header's title line set to `title`, or one put first when it has none.
std::string rewrite_title_line(std::string_view text, std::string_view title);

}  // namespace qw
