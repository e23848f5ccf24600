// The outline screen: its rows with page numbers and word counts (screen time in a script), and
// its keys: choosing, zooming, going to an entry or a typed page, moving an entry with all in it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qw/app.hpp"
#include "qw/document.hpp"
#include "qw/tools/outline.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/counts.hpp"
#include "qw/view/status.hpp"
#include "qw/view/view.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Room in characters for a row's indent, marker and label together. A longer row is cut to 43
// characters plus an ellipsis, so the page column starts at the same place on every row.
constexpr std::size_t kRowText = 44;
// Keeps a typed page number at 999999 or less, so the sum built up at Enter can't overflow. One
// digit more leaves the outline.
constexpr std::size_t kMostDigits = 6;
// How far PageUp and PageDown move, in visible rows; it doesn't follow the window's height.
constexpr std::size_t kPageStep = 15;

// Scene headings and scene breaks are not among these: the summary row counts level 2 entries
// without asking this.
bool is_heading(K kind) {
    return kind == K::Part || kind == K::Chapter || kind == K::Crosshead;
}

struct LevelWords {
    const char* one;
    const char* many;
};

// The words for the counts of the top row, by level, as the preset names its divisions.
std::array<LevelWords, 3> level_words(const Preset& preset) {
    if (preset.id == "poetry") return {{{"part", "parts"}, {"poem", "poems"}, {"scene", "scenes"}}};
    if (preset.article)
        return {{{"part", "parts"}, {"crosshead", "crossheads"}, {"section", "sections"}}};
    if (preset.id == "journal")
        return {{{"month", "months"}, {"entry", "entries"}, {"break", "breaks"}}};
    if (preset.screenplay) return {{{"part", "parts"}, {"act", "acts"}, {"scene", "scenes"}}};
    return {{{"part", "parts"}, {"chapter", "chapters"}, {"scene", "scenes"}}};
}

// Whether the paragraph's words count in the outline's sums (and in the piece's total).
bool words_count(const Preset& preset, K kind) {
    if (preset.article) return kind == K::Body || kind == K::BlockQuote;
    if (preset.letter || preset.id == "poetry") return kind != K::LetterDate;
    if (preset.id == "journal") return kind != K::Chapter;
    return true;
}

// Pads with spaces to `width` characters.
std::string padded(std::string text, std::size_t width) {
    // Counted in characters, not bytes, because labels can hold "…" and accented letters, which
    // take several bytes but one column. Text already wide enough comes back unchanged, never cut.
    const std::size_t n = char_count(text);
    if (n < width) text.append(width - n, ' ');
    return text;
}

std::string right_aligned(const std::string& text, std::size_t width) {
    const std::size_t n = char_count(text);
    return n < width ? std::string(width - n, ' ') + text : text;
}

// The first `n` characters of the text.
std::string first_chars(const std::string& text, std::size_t n) {
    std::size_t end = 0;
    // Steps by whole characters, so the cut can't split a multi-byte one and leave broken UTF-8. A
    // text shorter than `n` is returned whole.
    for (std::size_t i = 0; i < n && end < text.size(); ++i) end = next_char_boundary(text, end);
    return text.substr(0, end);
}

// The printed number of the page on which the paragraph's first line falls; 1 when on none.
std::uint64_t page_number_of(const App& app, std::size_t paragraph) {
    // The row tables can lag behind the document or hold no row for this paragraph, so each index
    // is checked before it is used.
    if (paragraph >= app.line_rows.size() || app.line_rows[paragraph].empty()) return 1;
    const std::size_t row = app.line_rows[paragraph][0];
    if (row >= app.rows.size() || app.rows[row].kind != LayoutRow::LaidLine) return 1;
    const std::uint64_t index = app.rows[row].page;
    const auto& pages = app.layout->pages;
    // A row stores an index into the pages; the printed number is looked up there because it need
    // not be index + 1.
    return pages && index < pages->size() ? (*pages)[index].number : 1;
}

std::size_t body_page_count(const App& app) {
    return app.layout->pages ? app.layout->pages->size() : 0;
}

// The last column of a row. A script shows the running time between the entry's start and end; any
// other piece shows a sum of words. `end` is exclusive: an entry with paragraph 10 and end 14
// covers paragraphs 10 to 13.
std::string right_column(const App& app, const OutlineEntry& entry,
                         const std::vector<std::uint64_t>& times) {
    const std::vector<Paragraph>& ps = app.doc.paragraphs;
    if (app.preset().screenplay) {
        if (entry.level == 4) return {};
        // The entry holds its own heading and nothing more, so "empty" tells the writer more than
        // a time would.
        if (entry.end == entry.paragraph + 1 && entry.paragraph < ps.size()) {
            const K kind = ps[entry.paragraph].kind;
            if (kind == K::Part || kind == K::Chapter || kind == K::SceneHeading) return "empty";
        }
        // An entry that reaches the end of the script has `end` one past the last paragraph, so
        // the index is held to the last time. `times` must hold at least one value.
        auto at = [&](std::size_t i) { return times[std::min(i, times.size() - 1)]; };
        const std::uint64_t from = at(entry.paragraph);
        const std::uint64_t to = at(entry.end);
        // The times are unsigned: without the test, an end before the start would wrap to a huge
        // number.
        return running_time_text(to > from ? to - from : 0);
    }
    // The layout's ready word counts are used only when it has one paragraph for each of the
    // document's; otherwise the indexes might not match and the words are counted afresh.
    const bool laid = app.layout->paragraphs.size() == ps.size();
    std::uint64_t words = 0;
    for (std::size_t i = entry.paragraph; i < entry.end && i < ps.size(); ++i) {
        if (!words_count(app.preset(), ps[i].kind)) continue;
        words += laid ? app.layout->paragraphs[i]->word_count : ps[i].word_count();
    }
    return count_with_noun(words, "word", "words");
}

// The row of the chosen entry among the visible ones: with {0, 3, 4} visible and 3 chosen it is 1.
// An entry hidden inside a closed one gives 0, so scrolling and the arrow keys then start from the
// top.
std::size_t position_among(const std::vector<std::size_t>& visible, std::size_t chosen) {
    const auto it = std::find(visible.begin(), visible.end(), chosen);
    return it == visible.end() ? 0 : static_cast<std::size_t>(it - visible.begin());
}

}  // namespace

// Draws the summary, a blank row, the list, a rule and three rows of keys, then fits them to
// `height`. It takes the app as non-const because drawing also updates the outline's scroll
// position.
View outline_view_text(App& app, std::size_t height) {
    View view;
    view.width = app.chars_per_line;
    if (!app.outline) {
        view.rows.assign(height, ViewLine::blank(RowKind::Quiet));
        return view;
    }
    Outline& outline = *app.outline;
    // Six rows are fixed, so a height of 24 leaves 18 for the list. Below six the subtraction
    // would wrap, hence the test, and the list never gets fewer than three rows.
    const std::size_t list = std::max<std::size_t>(height >= 6 ? height - 6 : 0, 3);
    const std::vector<std::size_t> visible = outline.visible_rows();
    const std::size_t w = position_among(visible, outline.chosen);
    // The list scrolls only when the chosen row is out of sight, and then puts it near the middle:
    // with 18 list rows and row 30 chosen, the top becomes 21.
    if (w >= outline.scroll_top + list || w < outline.scroll_top)
        outline.scroll_top = w >= list / 2 ? w - list / 2 : 0;

    const std::size_t pages = body_page_count(app);
    view.status_text = "Outline";
    view.status_right = fmt::format("{} · {}", count_with_noun(app.word_count(), "word", "words"),
                                    count_with_noun(pages, "page", "pages"));

    const Preset& preset = app.preset();
    const std::vector<Paragraph>& ps = app.doc.paragraphs;
    std::array<std::uint64_t, 3> counts{};
    for (const OutlineEntry& e : outline.entries) {
        // Entries of the first two levels can stand on a paragraph that is no heading; those are
        // listed but not counted as a part or chapter.
        const bool heading = e.paragraph < ps.size() && is_heading(ps[e.paragraph].kind);
        if (e.level == 0 && heading) ++counts[0];
        if (e.level == 1 && heading) ++counts[1];
        if (e.level == 2) ++counts[2];
    }
    const std::array<LevelWords, 3> words = level_words(preset);
    std::string summary;
    for (std::size_t i = 0; i < 3; ++i) {
        // Levels with nothing in them are left out: counts of 0, 12 and 1 in a novel give "12
        // chapters, 1 scene".
        if (counts[i] == 0) continue;
        if (!summary.empty()) summary += ", ";
        summary += count_with_noun(counts[i], words[i].one, words[i].many);
    }
    view.rows.push_back(
        ViewLine::of(fmt::format("Outline: {}", summary), RowKind::Block, SpanStyle::bolded()));
    view.rows.push_back(ViewLine::of("", RowKind::Block));

    // Worked out once for all rows. Outside scripts `right_column` never reads it, so a single
    // zero stands in.
    const std::vector<std::uint64_t> times =
        preset.screenplay ? script_times(app) : std::vector<std::uint64_t>{0};
    for (std::size_t r = outline.scroll_top; r < visible.size() && r < outline.scroll_top + list;
         ++r) {
        const std::size_t index = visible[r];
        const OutlineEntry& entry = outline.entries[index];
        // Entries lie in one flat list with each parent directly before its first child, so
        // looking at the next entry is enough.
        const bool has_children = index + 1 < outline.entries.size() &&
                                  outline.parent_of(index + 1) == index;
        // A minus marks an open entry and a plus a closed one; the space keeps labels without
        // children in line.
        const char* marker = !has_children ? " " : outline.open[index] ? "\u2212" : "+";
        std::string indent;
        for (std::size_t k = 0; k < outline.rank_of(index); ++k) indent += "   ";
        std::string text = fmt::format("{}{} {}", indent, marker, entry.label);
        if (char_count(text) > kRowText) text = first_chars(text, kRowText - 1) + "…";
        const bool chosen = index == outline.chosen;
        const std::string page = padded(std::to_string(page_number_of(app, entry.paragraph)), 5);
        // The pieces add up to 70 columns (1 + 1 + 44 + 2 + 2 + 5 + 1 + 14), just inside the rule
        // of 72, as long as no piece outgrows its width.
        std::string row = fmt::format("{} {}  p.{} {}", chosen ? "▸" : " ", padded(text, kRowText),
                                      page, right_aligned(right_column(app, entry, times), 14));
        view.rows.push_back(ViewLine::of(std::move(row), RowKind::Block,
                                         chosen ? SpanStyle::bolded() : SpanStyle::plain()));
    }

    while (view.rows.size() < list + 2) view.rows.push_back(ViewLine::of("", RowKind::Block));
    std::string rule;
    // The dash takes several bytes in UTF-8, so it is appended as a string; the fill constructor
    // of std::string repeats only single bytes.
    for (int i = 0; i < 72; ++i) rule += "─";
    view.rows.push_back(ViewLine::of(std::move(rule), RowKind::Block));
    view.rows.push_back(ViewLine::of(
        "Choose (↑ ↓)  ·  Zoom in (→)  ·  Zoom out (←)  ·  Go there (↵)", RowKind::Block));
    const char* what = preset.screenplay       ? "the scene"
                       : preset.id == "poetry"  ? "the poem"
                       : preset.id == "journal" ? "the entry"
                                                : "it";
    view.rows.push_back(ViewLine::of(
        fmt::format("Move {}, all in it (Alt or Shift+↑ ↓)  ·  Whole outline (+ −)", what),
        RowKind::Block));
    view.rows.push_back(ViewLine::of(
        outline.page_digits.empty()
            ? fmt::format("A page: type its number (1–{})  ·  Go (↵)  ·  Back (Esc)", pages)
            : fmt::format("Go to page: {}▏  ·  Go (↵)", outline.page_digits),
        RowKind::Block));
    while (view.rows.size() < height) view.rows.push_back(ViewLine::blank(RowKind::Quiet));
    // In a low window the list's minimum makes too many rows, and the last go first: at height 7
    // there are 9 rows, so the last two rows of keys are dropped.
    view.rows.resize(height);
    return view;
}

// Handles one key and returns true while the outline stays open, false once the screen has gone
// back to writing. The outline is taken out of the app first, so every path that stays must put it
// back or hand it on; a path that leaves just lets it go.
bool App::outline_key(Key key, bool move) {
    // A plain move would leave the optional still holding a moved-from outline; the exchange
    // really empties it.
    std::optional<Outline> taken = std::exchange(outline, std::nullopt);
    if (!taken) {
        screen = Screen::Writing{};
        return false;
    }
    Outline o = std::move(*taken);
    const std::vector<std::size_t> visible = o.visible_rows();
    const std::size_t w = position_among(visible, o.chosen);

    // Moves `o` away, so nothing may use `o` afterwards; the callers return at once.
    auto put_back = [&] {
        outline = std::move(o);
        return true;
    };
    // Goes back to where the writer was. The selection is dropped only if the cursor has to be set
    // back; otherwise it survives the visit.
    auto leave = [&] {
        screen = Screen::Writing{};
        if (o.return_to != cursor) {
            anchor.reset();
            set_cursor(o.return_to.paragraph, o.return_to.offset);
        }
        return false;
    };
    // Rows past the end are held to the last one, so callers may pass `w + 1` unchecked. With no
    // visible rows the choice stays as it is.
    auto choose_row = [&](std::size_t r) {
        if (!visible.empty()) o.chosen = visible[std::min(r, visible.size() - 1)];
    };

    using Tag = Key::Tag;
    if (key.tag == Tag::Char) {
        const char32_t c = key.character;
        if (c == U'+' || c == U'=') {
            o.set_depth(o.depth + 1);
            return put_back();
        }
        if (c == U'-') {
            // The depth never goes below 1.
            o.set_depth(o.depth > 1 ? o.depth - 1 : 1);
            return put_back();
        }
        if (c >= U'0' && c <= U'9') {
            if (o.page_digits.size() >= kMostDigits) return leave();
            o.page_digits += static_cast<char>(c);
            return put_back();
        }
        return leave();
    }
    switch (key.tag) {
        case Tag::Backspace:
            if (!o.page_digits.empty()) o.page_digits.pop_back();
            return put_back();
        case Tag::Tab:  // with Shift held (the move flag) it zooms out
            o.set_depth(!move ? o.depth + 1 : o.depth > 1 ? o.depth - 1 : 1);
            return put_back();
        case Tag::Enter: {
            screen = Screen::Writing{};
            // A typed page number wins over the chosen entry.
            if (!o.page_digits.empty()) {
                // At most six digits: always a number.
                std::uint64_t page = 0;
                // Typing 4 then 2 gives 4, then 4 * 10 + 2 = 42.
                for (char d : o.page_digits) page = page * 10 + static_cast<std::uint64_t>(d - '0');
                go_to_page(page);
                return false;
            }
            anchor.reset();
            const std::size_t target = o.entries[o.chosen].target;
            // The target is held to the last paragraph, or to 0 when there are none.
            set_cursor(std::min(target, doc.paragraphs.empty() ? 0 : doc.paragraphs.size() - 1), 0);
            return false;
        }
        case Tag::Left: {
            const std::size_t chosen = o.chosen;
            const bool has_children =
                chosen + 1 < o.entries.size() && o.parent_of(chosen + 1) == chosen;
            // The first press closes an open entry; the next goes up to its parent. At the top
            // level with nothing to close, nothing changes.
            if (has_children && o.open[chosen]) {
                o.open[chosen] = false;
            } else if (std::optional<std::size_t> parent = o.parent_of(chosen)) {
                o.chosen = *parent;
            }
            return put_back();
        }
        case Tag::Right: {
            const std::size_t chosen = o.chosen;
            const bool has_children =
                chosen + 1 < o.entries.size() && o.parent_of(chosen + 1) == chosen;
            // The first press opens the entry, the next steps to its first child, which directly
            // follows it in the list.
            if (has_children) {
                if (!o.open[chosen])
                    o.open[chosen] = true;
                else
                    o.chosen = chosen + 1;
            }
            return put_back();
        }
        case Tag::Up:
            if (move) {
                // The outline is handed over here, so `put_back` must not run: it would store a
                // moved-from one.
                move_outline_entry(*this, std::move(o), true);
                return true;
            }
            choose_row(w > 0 ? w - 1 : 0);
            return put_back();
        case Tag::Down:
            if (move) {
                move_outline_entry(*this, std::move(o), false);
                return true;
            }
            choose_row(w + 1);
            return put_back();
        case Tag::Home:
            choose_row(0);
            return put_back();
        case Tag::End:
            choose_row(visible.empty() ? 0 : visible.size() - 1);
            return put_back();
        case Tag::PageUp:
            // The test keeps the unsigned row from wrapping: from row 20 it goes to 5, from row 9
            // to 0.
            choose_row(w > kPageStep ? w - kPageStep : 0);
            return put_back();
        case Tag::PageDown:
            choose_row(w + kPageStep);
            return put_back();
        default:
            // Esc comes here too, with any key not named above.
            return leave();
    }
}

}  // namespace qw
