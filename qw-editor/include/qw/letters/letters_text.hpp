#pragma once
// The makers' letters: one text, "letters" in the data folder, cut into parts at lines beginning
// "===", each with header lines for its version and the feedback notes it answers; and the
// letter piece that every part's body becomes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"

namespace qw {

struct LettersPart {
    std::vector<std::string> note_ids;
    std::string version;  // empty without a version line
    std::string body;
};

// Every part of the text as it reads, those without a note id or a body included (the lists
// leave them out).
std::vector<LettersPart> letters_parts(std::string_view text);
// A part the lists can show: it names a note and has a body.
bool is_letter_part(const LettersPart& part);

// The opening words of the sent note `id` in quotation marks, from the "sent-notes" text;
// "your note" when the note isn't there or has no words kept.
std::string quoted_note(std::string_view sent_notes, std::string_view id);

// The body with the writer's name (none: "Hello," and "writer") and the quotations of the
// part's notes filled in.
std::string filled_letter_body(const LettersPart& part, const std::optional<std::string>& name,
                               std::string_view sent_notes);

// The letter piece of a makers' letter: a Date, the salutation when the body opens with one,
// its paragraphs, and its closing (or "With love," from Corran).
Document letter_piece_text(std::string_view body, std::string_view date);

// Puts "opened" on a letter of the read list: when it was first opened ("letters-opened"), else
// the day it was read ("letters-dates"), relative to `now`; unchanged when neither reads.
void add_opened_label(Document& doc, std::string_view id, std::string_view opened,
                      std::string_view dates, std::int64_t now, std::int64_t offset);
// The same against the wall clock in local time.
void add_opened_label(Document& doc, std::string_view id, std::string_view opened,
                      std::string_view dates);

}  // namespace qw
