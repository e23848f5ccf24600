#pragma once
// Who sent a letter and who signs it, as the letter screen names them, and whom R would answer.
#include <optional>
#include <span>
#include <string>

#include "qw/document.hpp"

namespace qw {

struct App;

// The first word of the first Signature paragraph (the Your name line); none without such a
// paragraph or when its text holds no word. Only the first one is looked at.
std::optional<std::string> signature_line_name(std::span<const Paragraph> paragraphs);

// The first word of the letter's "from"; a "from" without a word falls back to the Your name
// line (which may give none). A letter without "from" is the makers': its Your name line, else
// "Corran".
std::optional<std::string> letter_sender_name(const Document& letter);

// The correspondent R would answer from the letter screen: the open letter's sender while an
// opened letter of theirs is read on a correspondent's copy, on its last page with nothing after
// it (in the Your letters stack, on any page); none otherwise.
std::optional<std::string> their_letter_sender(const App& app);

}  // namespace qw
