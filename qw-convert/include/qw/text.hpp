#pragma once
// Plain text in and out: books and manuscripts (Project Gutenberg files too) read into pieces,
// and pieces written as plain text.
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"

namespace qw {

// Never fails; an empty text gives an empty document.
Document import_text(std::string_view text);
// Never fails; a document with nothing to write gives the empty text.
std::string export_text(const Document& document);

// Letters, digits and white space only, lower-cased, words joined by single spaces.
std::string normalize_words(std::string_view text);
// The words of the text joined by single spaces.
std::string collapse_spaces(std::string_view text);
bool is_single_line(std::string_view text);
// A short line naming front or back matter ("Preface", "Epilogue" ...).
bool is_matter_line(std::string_view line);
// "_" marks italic when the underscores pair up; otherwise the text stays one plain run.
std::vector<Run> underscore_runs(std::string_view text);

}  // namespace qw
