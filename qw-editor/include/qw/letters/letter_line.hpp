#pragma once
// The line under the open letter's sheets: who it is from, where the reader is, and which key
// does what next. App::letter_view builds it from these pieces.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qw {

struct App;

// Appends "Page {} of {}", then the chip that turns on (the next page, else the next letter when
// one follows), then "Back (←)" past the first page.
void letter_page_hint(std::size_t page, std::size_t pages, std::vector<std::string>& items,
                      bool more_letters);

// Appends one item to the line.
void push_line(std::vector<std::string>& items, std::string text);

// The correspondent R would answer from the letter screen: the open letter's sender while an
// opened letter of theirs is read on a correspondent's copy, on its last page with nothing after
// it (in the Your letters stack, on any page); none otherwise.
std::optional<std::string> their_letter_sender(const App& app);

}  // namespace qw
