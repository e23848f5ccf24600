#pragma once
// Reading a piece's bytes into text, and the line syntax of the ".qw" format.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

// The file's text, or the file system's error; a file that looks binary is refused with
// "it isn't a text document".
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);
bool looks_like_text(std::string_view bytes);
std::string decode_text(std::string_view bytes);
bool utf16_is_well_formed(std::string_view bytes);
Paragraph parse_paragraph_line(std::string_view line);

}  // namespace qw
