#pragma once
// Small rules of the one-line prompt that need no editor state.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/document.hpp"

namespace qw {

// A copied text as the status line names it: up to 30 characters, else 30 and "…".
std::string clip_preview(std::string_view text);

// The path of one of App::folder_choices' rows, as text; empty past the end.
std::string folder_choice_path(
    const std::vector<std::pair<std::string, std::filesystem::path>>& rows, std::size_t index);

// The writer's new name differs from the old one, which the piece's "author" still carries.
bool piece_author_is_old_name(std::string_view name, const Metadata& metadata,
                              std::string_view old_name);

// The commissioned length a writer typed ("1,200", "1.2k words"), 0 to 1,000,000; none for
// anything else.
std::optional<std::uint64_t> parse_commissioned_length(std::string_view typed);

}  // namespace qw
