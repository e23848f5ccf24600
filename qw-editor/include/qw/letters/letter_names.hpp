#pragma once
// Who sent a letter and who signs it, as the letter screen names them, and what of a letter's
// text from the server is kept.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

// The first word of the first Signature paragraph (the Your name line); none without such a
// paragraph or when its text holds no word. Only the first one is looked at.
std::optional<std::string> signature_line_name(std::span<const Paragraph> paragraphs);

// The first word of the letter's "from"; a "from" without a word falls back to the Your name
// line (which may give none). A letter without "from" is the makers': its Your name line, else
// "Corran".
std::optional<std::string> letter_sender_name(const Document& letter);

// What a letter from the server says without its control characters (C0, DEL and C1), which
// would show as empty boxes or steer a terminal: a text keeps its tabs and line feeds, a name
// has them as spaces.
std::string letter_text_without_controls(std::string_view text);
std::string letter_name_without_controls(std::string_view name);
// A letter's text as a piece, or, past what a piece may hold, a letter that says so: laid out,
// it would hold the window up and fill the memory.
Document letter_within_piece_limits(std::string_view text);
// The name as the letter screen shows it: without the controls that turn the direction of the
// text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
std::string name_without_direction_controls(std::string_view name);

}  // namespace qw
