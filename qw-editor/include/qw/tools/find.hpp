#pragma once
// Finding and replacing text. The matcher forgives case, accents and curly quotes one way only:
// what the writer types plainly finds the dressed-up forms in the text, never the reverse. A
// match never runs past the end of a paragraph.
//
// Units: every offset here is a byte offset on a character boundary; the matcher itself compares
// code points, one lower-cased character at a time, and normalises nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qw/app.hpp"

namespace qw {

// A stretch of one text, as (start, end) byte offsets.
using ByteRange = std::pair<std::size_t, std::size_t>;

// The first match of the needle in the text; none for an empty needle.
std::optional<ByteRange> find_in_text(std::string_view text, std::string_view needle,
                                      bool words_only);
// The first match that starts at or after `from_bytes`; the text before it still counts as the
// neighbour of a whole word.
std::optional<ByteRange> find_in_text_from(std::string_view text, std::string_view needle,
                                           bool words_only, std::size_t from_bytes);

// The replacement in the case of the text it replaces: all capitals for two or more capitals,
// a capital first for a capitalised word, else as typed.
std::string match_case_of(std::string_view matched, std::string_view replacement);

// Replaces every match from `from_bytes` on, each in the case of what it replaces and the style
// of its first byte; the inserted text is never searched again. The number replaced.
std::size_t replace_in_paragraph(Paragraph& paragraph, std::string_view needle,
                                 std::string_view replacement, bool words_only,
                                 std::size_t from_bytes);

// Whether the paragraph holds a match: from the start's offset in the start's paragraph, from
// its beginning in any other.
bool paragraph_has_match(const App& app, std::size_t paragraph, std::string_view needle,
                         bool words_only, Position start);

}  // namespace qw
