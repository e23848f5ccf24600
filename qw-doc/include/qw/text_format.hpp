#pragma once
// Reading a piece's bytes into text, and the line syntax of the ".qw" format.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"

namespace qw {

// The file's text, or the file system's error; a file that looks binary is refused with
// "it isn't a text document".
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);
// The whole file's bytes, or the errno of the failure.
std::expected<std::string, int> read_file_bytes(const std::filesystem::path& path);
bool looks_like_text(std::string_view bytes);
std::string decode_text(std::string_view bytes);
bool utf16_is_well_formed(std::string_view bytes);
Paragraph parse_paragraph_line(std::string_view line);

// The lines of a text: split at line feeds, a carriage return directly before one dropped with
// it, a last line without a line feed kept, nothing after a final line feed.
std::vector<std::string_view> split_lines(std::string_view text);

// Ends the pending text as a run of the given style: nothing when it is empty, appended to the
// last run when that has the same style, else a new run; the pending text is emptied. Runs built
// only this way are in normal form.
void push_run(std::vector<Run>& runs, std::string& pending, bool bold, bool italic, bool underline);

}  // namespace qw
