#pragma once
// Fountain, the plain-text screenplay markup (.fountain, .spmd): the writer, the reader, and the
// test that tells a screenplay among plain-text files.
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/import.hpp"

namespace qw {

// The piece as Fountain text; never fails.
std::string export_fountain(const Document& document);
// Backslashes doubled, "*" and "_" escaped, then "[[" written "[\[".
std::string fountain_escape(std::string_view text);
// One line of Fountain text with emphasis marks; `upper_case` sets the runs in capitals first.
std::string runs_to_fountain(const std::vector<Run>& runs, bool upper_case);
// True when the text, upper-cased, begins "INT.", "EXT.", "EST.", "INT./EXT.", "INT/EXT", "I/E",
// "INT " or "EXT ".
bool scene_heading_prefix(std::string_view text);

// A screenplay in the preset "bbc-screenplay", with its notes, boneyard passages and synopses as
// extras; never fails.
ImportedFile import_fountain(std::string_view text);
// True when plain text reads as a screenplay: scene headings in capitals, "FADE IN:" or a title
// page; never for a Project Gutenberg book.
bool looks_like_screenplay(std::string_view text);
// The runs of a line of Fountain text, its emphasis marks and escapes read.
std::vector<Run> fountain_to_runs(std::string_view text);
// The text trimmed, its emphasis marks and escapes read and dropped.
std::string fountain_plain_text(std::string_view text);
// The text without the passages between `open` and `close` (which don't nest); each passage that
// is not blank is added to `extras` with `kind` and the scene heading it followed.
std::string take_passages(std::string_view text, std::string_view open, std::string_view close,
                          std::string_view kind, std::vector<ImportExtra>& extras);

}  // namespace qw
