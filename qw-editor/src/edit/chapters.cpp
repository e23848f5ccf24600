// The commands that start a new division of the piece at the cursor: a chapter (or a poem, or
// today's journal entry), a scene break, a screenplay scene and an article's crosshead.
#include "qw/edit/chapters.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "edit/edit_steps.hpp"
#include "qw/app.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/heading_numbers.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;
using edit_steps::insert_at;

// Headings that open a book without being numbered chapters.
constexpr std::array<std::string_view, 9> unnumbered_words = {
    "prelude",  "preface",   "introduction", "prologue", "epilogue",
    "foreword", "interlude", "afterword",    "coda"};

constexpr std::string_view crosshead_message =
    "Crosshead: a few words to head the next part  ·  Carry on (↵)";

bool is_heading(K kind) {
    return kind == K::Part || kind == K::Chapter;
}

bool is_empty(const Paragraph& paragraph) {
    return paragraph.len() == 0;
}

// Only the first word counts, up to a space, full stop or colon: "Prologue: Rain" gives "prologue"
// and isn't counted. An empty heading is counted.
bool counts_as_numbered_chapter(std::string_view text) {
    const std::string first = ascii_lower(text.substr(0, text.find_first_of(" .:")));
    return std::find(unnumbered_words.begin(), unnumbered_words.end(), first) ==
           unnumbered_words.end();
}

// Kinds an empty line of a poem may have and still become the new poem's title.
bool takes_poem_title(K kind) {
    switch (kind) {
        case K::Body:
        case K::Epigraph:
        case K::VerseCentred:
        case K::VerseRight:
        case K::VerseIndented:
        case K::ProsePoem:
            return true;
        default:
            return false;
    }
}

// Every record pushed since `pushes_before` becomes one undo step under `description`.
void group_records(App& app, std::uint64_t pushes_before, std::string_view description) {
    const std::size_t depth = app.undo_stack.size();
    // The stack may hold fewer records than were pushed, so the count is held to its depth and the
    // loop can't start below 0.
    const std::size_t k =
        static_cast<std::size_t>(std::min<std::uint64_t>(app.undo_pushes - pushes_before, depth));
    for (std::size_t i = depth - k; i < depth; ++i) {
        app.undo_stack[i].description = description;
        // The first record of the group starts the undo step and the rest join it. With a depth of
        // 5 and two pushes, record 3 stands alone and record 4 is joined to it.
        app.undo_stack[i].joined = i != depth - k;
    }
}

// Adds today's date heading once. When a heading for today exists, a scene break goes in at the
// cursor instead, wherever in the piece that heading is.
void new_journal_entry(App& app) {
    const std::string today = today_heading();
    const auto& paragraphs = app.doc.paragraphs;
    for (const Paragraph& paragraph : paragraphs) {
        if (paragraph.kind != K::Chapter) continue;
        std::string text = paragraph.text();
        // A title after the date is cut off before comparing, so an entry that was given a title
        // still counts as today's.
        if (const auto colon = heading_title_colon(text)) text.resize(*colon);
        if (trim_white_space(text) != today) continue;
        if (paragraphs[app.cursor.paragraph].kind == K::Chapter) {
            // Moving on from the heading ends any selection rather than stretching it.
            app.anchor.reset();
            app.set_cursor(std::min(app.cursor.paragraph + 1, paragraphs.size() - 1), 0);
        }
        insert_scene_break(app);
        app.status = "A break, printed as the small ornament between entries";
        return;
    }
    app.anchor.reset();
    app.put_entry_heading(today);
    app.status = "Today's entry  ·  A title (↵ at the end of the date)";
}

}  // namespace

// Places a new heading at the cursor. Journals and poetry take their own paths and return early.
// Otherwise the heading's number is worked out from the chapters before it, the heading is put in,
// and later chapters are renumbered if their numbers ran in order.
void new_chapter(App& app) {
    if (refuse_read_only(app)) return;
    const Preset& preset = app.preset();
    if (preset.id == "journal") {
        new_journal_entry(app);
        return;
    }
    // Both are taken before any edit: the style for the title label and the push count for
    // grouping the records at the end.
    const TypingStyle style_at_start = app.typing_style;
    const std::uint64_t pushes_before = app.undo_pushes;
    app.anchor.reset();

    auto& paragraphs = app.doc.paragraphs;
    const std::size_t n = paragraphs.size();
    const auto [c, o] = app.cursor;
    const bool on_heading = is_heading(paragraphs[c].kind);
    // The index of the next heading after the cursor, or n when there is none.
    std::size_t a = n;
    for (std::size_t j = c + 1; j < n; ++j) {
        if (is_heading(paragraphs[j].kind)) {
            a = j;
            break;
        }
    }
    // On a heading the new chapter starts after the last text of that heading's part or
    // chapter, in the first empty line after it when there is one.
    std::size_t r = c;
    // With a heading at 2, text at 3, empty lines at 4 and 5 and the next heading at 6, r becomes
    // 3 and then 4, the first empty line.
    if (on_heading) {
        for (std::size_t j = c; j < a; ++j)
            if (!is_empty(paragraphs[j])) r = j;
        if (r + 1 < a) r += 1;
    }
    const bool split = !on_heading && o > 0 && o < paragraphs[c].len();
    // At the very start of a paragraph with text the heading goes in front of it, otherwise after
    // paragraph r.
    const std::size_t i = o == 0 && !on_heading && !is_empty(paragraphs[c]) ? r : r + 1;

    if (preset.id == "poetry") {
        if (!begin_edit(app, {.first = r, .touched = 1})) return;
        Paragraph title = Paragraph::make(K::Chapter, "");
        // The number of paragraphs that stand in place of the one touched: 2 for the old one and
        // the title, 3 after a split, 1 when the title takes an empty line.
        std::size_t count = 2;
        Position cursor{i, 0};
        if (is_empty(paragraphs[r]) && takes_poem_title(paragraphs[r].kind)) {
            paragraphs[r] = std::move(title);
            count = 1;
            cursor = {r, 0};
        } else {
            if (split) {
                insert_at(paragraphs, i, paragraphs[c].split_at(o, paragraphs[c].kind));
                count = 3;
            }
            insert_at(paragraphs, i, std::move(title));
        }
        finish_edit(app, count, cursor,
                    {.message = "A new poem: type its title  ·  Its first line (↵)"});
        return;
    }

    // Any chapter from the next heading on makes the edit cover the whole piece, but only a
    // numbered one changes the closing message.
    bool later = false;
    bool numbered_later = false;
    for (std::size_t j = a; j < n; ++j) {
        if (paragraphs[j].kind != K::Chapter) continue;
        later = true;
        if (parse_heading_number(paragraphs[j].text())) numbered_later = true;
    }
    std::vector<std::string> earlier;
    for (std::size_t j = 0; j < i; ++j) {
        if (paragraphs[j].kind != K::Chapter) continue;
        std::string text = paragraphs[j].text();
        if (counts_as_numbered_chapter(text)) earlier.push_back(std::move(text));
    }
    std::string heading;
    bool follows_numbered = false;
    // The nearest numbered chapter before the new one sets its number, even when unnumbered
    // chapters stand between them.
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        if (parse_heading_number(*it)) {
            heading = next_chapter_heading(*it).value_or("Chapter One");
            follows_numbered = true;
            break;
        }
    }
    const bool first_chapter = !follows_numbered && earlier.empty();
    if (first_chapter) {
        heading = "Chapter One";
    } else if (!follows_numbered) {
        // Chapters exist but none has a number, so they are counted: two of them make this one the
        // third.
        const std::uint64_t next = earlier.size() + 1;
        heading =
            fmt::format("Chapter {}", number_in_words(next).value_or(fmt::format("{}", next)));
    }

    std::vector<Paragraph> before;
    // Renumbering needs the numbers as they stood before the new heading went in, so the
    // paragraphs are copied now.
    if (later) before = paragraphs;
    // Only an empty Body line is turned into the heading. An empty line of another kind is kept.
    const bool replace = is_empty(paragraphs[r]) && paragraphs[r].kind == K::Body;
    // Renumbering can rewrite headings anywhere after the new one, so with later chapters the edit
    // is begun over all n paragraphs.
    const EditStart start =
        later ? EditStart{.first = 0, .touched = n} : EditStart{.first = r, .touched = 1};
    if (!begin_edit(app, start)) return;
    Paragraph made = Paragraph::make(K::Chapter, heading);
    std::size_t count = 2;
    std::size_t at = i;
    if (replace) {
        paragraphs[r] = std::move(made);
        count = 1;
        at = r;
    } else {
        if (split) {
            // The text after the cursor goes in at i first, and the heading then goes in at the
            // same index and pushes it down, which puts the heading between the two halves.
            insert_at(paragraphs, i, paragraphs[c].split_at(o, paragraphs[c].kind));
            count = 3;
        }
        insert_at(paragraphs, i, std::move(made));
    }
    bool renumbered = false;
    if (later) {
        renumbered = renumber_chapter_headings(before, paragraphs);
        // The edit was begun over the whole piece, so its count is the whole piece too.
        count = paragraphs.size();
    }
    finish_edit(app, count, {at, paragraphs[at].len()});

    std::string m = heading;
    if (numbered_later) {
        m = renumbered
                ? fmt::format("{} begun; the chapters after it renumbered", heading)
                : fmt::format(
                      "{} begun; the chapters after it keep their numbers, which weren't in order",
                      heading);
    }
    if (!follows_numbered && !first_chapter) {
        // Counted, not numbered: the heading stands selected so that typing a title replaces it.
        app.anchor = Position{app.cursor.paragraph, 0};
        app.status = fmt::format("New chapter: type its title  ·  Keep “{}” (↵)", heading);
    } else if (!preset.style(K::Chapter).all_small_caps) {
        app.status = fmt::format("{}  ·  Start writing (↵)", m);
    } else {
        add_title_label(app, app.cursor.paragraph, style_at_start);
        if (numbered_later) app.status = fmt::format("{}  ·  Start writing (↵)", m);
    }
    // Done after the title label, so that records pushed for it fall into the same undo step as
    // the heading.
    group_records(app, pushes_before, "new chapter");
    app.new_chapter_mark = std::pair{app.undo_pushes, app.undo_stack.size()};
}

// Puts the break before, after or inside the cursor's paragraph, or turns an empty paragraph into
// it. At a paragraph's end or on an empty one, a Body paragraph is added if none follows, so there
// is a place to go on writing.
void insert_scene_break(App& app) {
    app.delete_selected_text(false);
    auto& paragraphs = app.doc.paragraphs;
    // Read only after the selected text has gone, since deleting it can move the cursor.
    const auto [c, o] = app.cursor;
    const std::size_t length = paragraphs[c].len();
    const bool body_next = c + 1 < paragraphs.size() && paragraphs[c + 1].kind == K::Body;
    if (!begin_edit(app, {.first = c, .touched = 1})) return;
    Paragraph mark = Paragraph::make(K::SceneBreak, "");
    std::size_t count = 2;
    Position cursor{c + 2, 0};
    if (length > 0 && o == 0) {
        insert_at(paragraphs, c, std::move(mark));
        cursor = {c + 1, 0};
    } else if (length > 0 && o == length) {
        if (!body_next) {
            // The empty paragraph goes in first and the break then takes its index, so the order
            // becomes text, break, empty line. The cursor at c + 2 lands on that last line.
            insert_at(paragraphs, c + 1, Paragraph{});
            count = 3;
        }
        insert_at(paragraphs, c + 1, std::move(mark));
    } else if (length > 0) {
        insert_at(paragraphs, c + 1, paragraphs[c].split_at(o, K::Body));
        insert_at(paragraphs, c + 1, std::move(mark));
        count = 3;
    } else {
        paragraphs[c].kind = K::SceneBreak;
        count = 1;
        if (!body_next) {
            insert_at(paragraphs, c + 1, Paragraph{});
            count = 2;
        }
        cursor = {c + 1, 0};
    }
    finish_edit(app, count, cursor, {.message = "Scene break"});
}

void new_scene(App& app) {
    app.delete_selected_text(false);
    auto& paragraphs = app.doc.paragraphs;
    const std::size_t c = app.cursor.paragraph;
    if (!begin_edit(app, {.first = c, .touched = 1})) return;
    std::size_t count = 1;
    Position cursor{c, 0};
    // A paragraph with text is never split here: the heading goes after it even when the cursor
    // stands in its middle.
    if (!is_empty(paragraphs[c])) {
        insert_at(paragraphs, c + 1, Paragraph::make(K::SceneHeading, ""));
        count = 2;
        cursor = {c + 1, 0};
    } else {
        paragraphs[c].kind = K::SceneHeading;
    }
    finish_edit(app, count, cursor);
    app.status = std::string(screenplay_hint(app));
}

// Only a Body paragraph is split at the cursor. In the middle of any other kind the crosshead goes
// after the whole paragraph.
void new_crosshead(App& app) {
    app.delete_selected_text(false);
    auto& paragraphs = app.doc.paragraphs;
    const auto [c, o] = app.cursor;
    const std::size_t length = paragraphs[c].len();
    const K kind = paragraphs[c].kind;
    if (!begin_edit(app, {.first = c, .touched = 1})) return;
    Paragraph crosshead = Paragraph::make(K::Crosshead, "");
    // Holds the crosshead's index only when text from the cursor's own paragraph follows it, that
    // is, when the cursor stood at the start or inside a Body paragraph.
    std::optional<std::size_t> before_text;
    std::size_t count = 2;
    Position cursor{c + 1, 0};
    if (length > 0 && o == 0) {
        insert_at(paragraphs, c, std::move(crosshead));
        cursor = {c, 0};
        before_text = c;
    } else if (length > 0 && o < length && kind == K::Body) {
        insert_at(paragraphs, c + 1, paragraphs[c].split_at(o, K::Body));
        insert_at(paragraphs, c + 1, std::move(crosshead));
        count = 3;
        before_text = c + 1;
    } else if (length > 0) {
        insert_at(paragraphs, c + 1, std::move(crosshead));
    } else {
        paragraphs[c].kind = K::Crosshead;
        count = 1;
        cursor = {c, 0};
    }
    finish_edit(app, count, cursor, {.message = std::string(crosshead_message)});
    app.crosshead_before_text = before_text;
}

// Gives the numbered headings of `after` an unbroken run of numbers, but only if those of `before`
// had one. Returns true when at least one heading was rewritten.
bool renumber_chapter_headings(std::span<const Paragraph> before, std::vector<Paragraph>& after) {
    std::vector<std::uint64_t> values;
    for (const Paragraph& paragraph : before) {
        if (paragraph.kind != K::Chapter) continue;
        if (const auto number = parse_heading_number(paragraph.text())) {
            values.push_back(number->value);
        }
    }
    if (values.empty()) return false;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The numbers must rise by one from the first: 3, 4, 5 passes, while 1, 3 and 2, 1 don't.
        // The first test keeps the unsigned subtraction from wrapping.
        if (values[k] < values[0] || values[k] - values[0] != k) return false;
    }
    bool changed = false;
    std::uint64_t k = 0;
    // If chapters 1, 2, 3 gain a new second chapter, `after` reads 1, 2, 2, 3 and comes out as 1,
    // 2, 3, 4.
    for (Paragraph& paragraph : after) {
        if (paragraph.kind != K::Chapter) continue;
        const std::string text = paragraph.text();
        if (!parse_heading_number(text)) continue;
        // Stops before the next number would pass the largest 64-bit value.
        if (values[0] > std::numeric_limits<std::uint64_t>::max() - k) break;
        const auto written = heading_with_number(text, values[0] + k);
        // Counted before the checks below, so a heading that needs no change still uses up its
        // number.
        ++k;
        if (!written || *written == text) continue;
        // The heading becomes a single run in the style of its first run, so mixed styling within
        // it is lost.
        const Run style = paragraph.runs.empty() ? Run{} : paragraph.runs.front();
        paragraph.runs = {Run{*written, style.bold, style.italic, style.underline}};
        changed = true;
    }
    return changed;
}

}  // namespace qw
