#pragma once
// Who sent a letter and who signs it, as the letter screen names them.
#include <optional>
#include <span>
#include <string>

#include "qw/document.hpp"

namespace qw {

// The first word of the first Signature paragraph (the Your name line); none without such a
// paragraph or when its text holds no word. Only the first one is looked at.
std::optional<std::string> signature_line_name(std::span<const Paragraph> paragraphs);

// The first word of the letter's "from"; a "from" without a word falls back to the Your name
// line (which may give none). A letter without "from" is the makers': its Your name line, else
// "Corran".
std::optional<std::string> letter_sender_name(const Document& letter);

}  // namespace qw
