#pragma once
// The divisions of a piece: chapter headings, scene breaks, scenes and crossheads, and the small
// text makers they share with other commands (numbers in words, today's date, the chapter a
// place belongs to).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qw/document.hpp"
#include "qw/edit/title_label.hpp"
#include "qw/edit/todays_date.hpp"

namespace qw {

struct App;
struct TypingStyle;

// The chapter paragraph `paragraph` belongs to: the nearest Chapter heading at or before it
// ("an untitled chapter" for a blank one), or in a screenplay "scene 3 (INT. KITCHEN)"; empty
// before the first.
std::string chapter_title_at(const App& app, std::size_t paragraph);

// 0 to 999 in capitalised words ("Forty-Two", "One Hundred and Five"); none from 1000 on.
std::optional<std::string> number_in_words(std::uint64_t n);

// Ctrl+Enter in a prose, poetry or journal piece: the next chapter heading, a new poem or
// today's entry.
void new_chapter(App& app);
// A scene break at the cursor.
void insert_scene_break(App& app);
// A new scene heading in a screenplay.
void new_scene(App& app);
// A crosshead in an article.
void new_crosshead(App& app);

// The same as add_title_label(app, paragraph), with the label in the given style.
void add_title_label(App& app, std::size_t paragraph, const TypingStyle& style);

// Renumbers the numbered Chapter headings of `after` from the first number of `before`, when
// the numbers of `before` ran on by one; true when any heading changed. Pushes no record.
bool renumber_chapter_headings(std::span<const Paragraph> before, std::vector<Paragraph>& after);

}  // namespace qw
