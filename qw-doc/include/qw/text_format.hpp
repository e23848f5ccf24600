#pragma once
// Reading a piece's bytes into text, and the line syntax of the ".qw" format.
#include <cerrno>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"

namespace qw {

// The most a piece may hold, in bytes: opening, bringing in and pasting all keep below it, so the
// program never makes a piece it would refuse to open.
inline constexpr std::uint64_t largest_piece_bytes = 10 * 1024 * 1024;
// The most paragraphs a piece may hold: each costs its layout however short it is, so bytes alone
// do not bound what a piece takes. Readers that make paragraphs stop past it with the sentence.
inline constexpr std::uint64_t largest_piece_paragraphs = 100'000;
inline constexpr std::string_view too_many_paragraphs =
    "it has more than 100,000 paragraphs, more than a piece can hold";

// The errno `read_file_bytes` gives for what is neither a regular file nor a folder (a FIFO, a
// device, a socket): reading one could block for ever or never end.
inline constexpr int not_a_regular_file = ENODEV;

// The file's text, or the file system's error; a file that looks binary, and anything that is not
// a regular file or a folder, is refused with "it isn't a text document". With `largest`, a file
// of more bytes (by its size, or growing past it while read) is refused unread with the sentence
// that says so.
std::expected<std::string, std::string> read_text_file(
    const std::filesystem::path& path, std::optional<std::uint64_t> largest = std::nullopt);
// The whole file's bytes, or the errno of the failure: only a regular file is read, a folder gives
// EISDIR and anything else `not_a_regular_file`, at once. With `largest`, a larger file gives
// EFBIG without its bytes being kept.
std::expected<std::string, int> read_file_bytes(
    const std::filesystem::path& path, std::optional<std::uint64_t> largest = std::nullopt);
// Bytes as whole megabytes (of 1,048,576 bytes) rounded up, as the size messages give them.
std::uint64_t megabytes_rounded_up(std::uint64_t bytes);
bool looks_like_text(std::string_view bytes);
std::string decode_text(std::string_view bytes);
// UTF-8 as it stands; every byte outside a well-formed sequence read as Windows-1252, a zero byte
// as U+FFFD.
std::string decode_utf8_lenient(std::string_view bytes);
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
