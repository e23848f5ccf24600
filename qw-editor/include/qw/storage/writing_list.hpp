#pragma once
// Your writing: the pieces of the open piece's folder, then those of the writing folder and the
// earlier ones, the posted letters and the thrown-away pieces, read afresh for every showing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/letters/letters.hpp"
#include "qw/storage/open.hpp"

namespace qw {

struct App;

// One found piece while the list is built; the folder's display name for pieces outside the
// list's own folder.
struct ShelfEntry {
    std::filesystem::path path;
    std::filesystem::file_time_type written;
    std::optional<std::string> folder_label;
};

// Builds and installs the list at a moment (seconds since 1970) and UTC offset.
std::optional<std::string> writing_list_at(App& app, std::int64_t now, std::int64_t offset);

// "Quenwick can't look in {} just now ({}), so its writing isn't listed".
std::string folder_error_message(const FolderError& error);

// A title of more than 36 characters: its first 35 and "…".
std::string shortened_title(std::string_view title);

// The letters of each folder's "Posted letters" that read as text.
std::vector<PostedLetter> posted_letters_in(const std::vector<std::filesystem::path>& folders);
// Later posted day first, then later modification time, then the smaller path.
bool posted_letter_order(const PostedLetter& a, const PostedLetter& b);
// The Posted letters section (empty without letters) over the letters in any order; their paths,
// in the section's order, go to `paths`.
std::vector<MenuEntry> posted_letter_rows(std::vector<PostedLetter> letters, bool open,
                                          const std::optional<std::string>& writer,
                                          std::int64_t now, std::int64_t offset,
                                          std::vector<std::filesystem::path>& paths);

// The status-change time in whole seconds (never negative); none when it can't be read.
std::optional<std::int64_t> path_with_change_time(const std::filesystem::path& path);
// The ".qw" files of each folder's "Waste paper", newest change first (a stable order).
std::vector<std::filesystem::path> waste_paper_entries(
    const std::vector<std::filesystem::path>& folders);

}  // namespace qw
